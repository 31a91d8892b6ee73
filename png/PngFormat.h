#pragma once
// PNG standard, 11.2.2: the colour types and interlace methods an image
// header names. The filter types (9.2) are TFilter in png/PngObject.h.

#include <cstdint>

enum TColorType : uint8_t {
  ctGrey = 0,
  ctRgb = 2,
  ctPalette = 3,
  ctGreyAlpha = 4,
  ctRgbAlpha = 6,
};

enum TInterlaceMethod : uint8_t {
  imNone = 0,
  imAdam7 = 1,
};

// Colour types that carry an alpha sample in every pixel.
constexpr bool HasAlphaSample(uint8_t colorType) { return colorType == ctGreyAlpha || colorType == ctRgbAlpha; }

// One number for a colour type and a bit depth, to switch on both at once.
constexpr int PixelLayout(uint8_t colorType, uint8_t bitDepth) { return colorType * 100 + bitDepth; }
