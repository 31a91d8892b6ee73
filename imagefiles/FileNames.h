#pragma once
// File-name helpers of the file commands.

#include <string>

// From the last "." of the last path component to the end, the dot
// included; empty when that component has no dot.
std::string ExtractFileExt(const std::string& fileName);
// Equal when only the case of the ASCII letters A to Z differs.
bool SameText(const std::string& a, const std::string& b);
