#pragma once
// JSON text for the command line's output.

#include <string>

// The text as a JSON string literal, quotes included; bytes that are no
// valid UTF-8 become U+FFFD, so the output is always valid JSON.
std::string JsonString(const std::string& text);
