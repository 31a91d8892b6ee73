#pragma once
// Writing PAM files (RGB_ALPHA, 8-bit samples, top row first).

#include <cstdint>
#include <string>
#include <vector>

// rgba holds width * height * 4 bytes, top row first.
void WritePamFile(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba);
