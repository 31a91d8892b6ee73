#pragma once
// libpng's decode of a PNG file: the independent decoder the codec's tests
// compare against (linked into tests only).

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

enum class TLibpngOutput {
  Samples,  // rows of samples as the standard stores them, passes joined
  Rgba8,    // 8-bit RGBA: high bytes of 16-bit samples, grey spread to 8 bits,
            // palette colours, alpha from tRNS for palette images only
};

struct TLibpngImage {
  uint32_t Width = 0, Height = 0;
  int BitDepth = 0, ColorType = 0;  // as the header gives them
  uint32_t Gamma = 0;               // gAMA value, 0 when absent
  std::vector<png_color> Palette;
  std::vector<uint8_t> Transparency;  // tRNS of palette images
  std::vector<std::vector<uint8_t>> Rows;
};

// False when the file cannot be opened or libpng rejects it.
bool DecodeWithLibpng(const std::string& fileName, TLibpngOutput output, TLibpngImage& image);
