#pragma once
// Images the GUI tests compare: screenshots, clipboard contents, expected
// pixels. PNG coding here goes through libpng (an independent oracle, test
// builds only); BMP through a small reader of its own.

#include <cstdint>
#include <string>
#include <vector>

namespace GuiTest {

// Pixels as 0xRRGGBB, rows top-down.
struct TTestImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

  TTestImage() = default;
  TTestImage(int width, int height, uint32_t fill = 0)
      : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, fill) {}
  bool Empty() const { return Width <= 0 || Height <= 0; }
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
  // The block at (x, y) of the given size; parts outside come out black.
  TTestImage Crop(int x, int y, int width, int height) const;
  friend bool operator==(const TTestImage&, const TTestImage&) = default;
};

// A picture of many colours that differ from their neighbours, another one
// for each seed.
TTestImage SeededPattern(int width, int height, int seed);

// Number of pixels that differ; images of different sizes differ everywhere.
size_t CountDifferentPixels(const TTestImage& a, const TTestImage& b);
// "WxH, first difference at (x, y): got #rrggbb, expected #rrggbb" or "equal".
std::string DescribeDifference(const TTestImage& got, const TTestImage& expected);

// Throw std::runtime_error on data they cannot read or files they cannot write.
TTestImage DecodePng(const std::string& bytes);
std::string EncodePng(const TTestImage& image);
TTestImage DecodeBmp(const std::string& bytes);  // 24 and 32 bits, BI_RGB/BI_BITFIELDS
std::string EncodeBmp(const TTestImage& image);  // 24 bits, bottom-up
void SavePng(const TTestImage& image, const std::string& path);
TTestImage LoadPngFile(const std::string& path);

}  // namespace GuiTest
