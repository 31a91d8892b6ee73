#pragma once
// Helpers shared by the graphics tests: an independent decoder (ImageMagick,
// test-only) and small BMP builders.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace GraphicsTest {

struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // top-down, 3 bytes a pixel
};

// True when ImageMagick's convert is installed.
bool HaveConvert();
// Decodes a file with ImageMagick into 8-bit RGB; false when it cannot.
bool DecodeWithConvert(const std::string& fileName, TRgbImage& image);
// Runs convert with the arguments; true when it succeeded.
bool RunConvert(const std::string& arguments);

// The bitmap's pixels as top-down RGB.
TRgbImage BitmapPixels(const TBitmap& bitmap);

// Counts pixels whose channels differ after keeping the top `bits` bits.
int CountDifferences(const TRgbImage& a, const TRgbImage& b, int bits);

// Little-endian writers for hand-made files.
void Put16(std::vector<uint8_t>& out, uint16_t v);
void Put32(std::vector<uint8_t>& out, uint32_t v);

struct TBmpLayout {
  int32_t Width = 4;
  int32_t Height = 2;
  uint16_t Planes = 1;
  uint16_t BitCount = 8;
  uint32_t Compression = 0;
  uint32_t ColorsUsed = 0;
  std::vector<uint32_t> Colors;  // 0x00RRGGBB
  std::vector<uint32_t> Masks;   // after the 40-byte header
  std::vector<uint8_t> Pixels;
};
// A BMP file with a 40-byte info header.
std::vector<uint8_t> MakeBmp(const TBmpLayout& layout);

// A temporary file name, removed by the caller.
std::string TempFileName(const std::string& suffix);

}  // namespace GraphicsTest
