#pragma once
// The peers' decoders, each to the image's own sample format (no colour
// conversion), into a new buffer of the whole image as a program that keeps
// the image would have (fresh memory, as our decoder gets).

#include <cstdint>
#include <memory>
#include <vector>

using TPixels = std::unique_ptr<uint8_t[]>;

// Each returns false when the peer refuses the file.
bool DecodeWithLibpng(const std::vector<uint8_t>& file, TPixels& pixels);
bool DecodeWithSpng(const std::vector<uint8_t>& file, TPixels& pixels);
bool DecodeWithLodepng(const std::vector<uint8_t>& file, TPixels& pixels);
// stb_image keeps the channels but brings 16-bit samples to 8 bits.
bool DecodeWithStb(const std::vector<uint8_t>& file, TPixels& pixels);
