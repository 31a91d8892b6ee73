// Pixel layouts an X server may hand back, converted to blue, green, red, zero.
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/X11Pixels.h"

namespace {

struct TLayoutCase {
  const char* Name;
  TX11PixelLayout Layout;
  std::vector<uint8_t> Data;       // one row of pixels
  std::vector<uint32_t> Expected;  // 0xRRGGBB per pixel
};

std::vector<uint32_t> Convert(const TLayoutCase& c) {
  int width = static_cast<int>(c.Expected.size());
  std::vector<uint8_t> out(width * 4, 0xEE);
  ConvertX11Pixels(c.Data.data(), width, 1, c.Layout, out.data(), width * 4);
  std::vector<uint32_t> rgb;
  for (int x = 0; x < width; ++x) {
    EXPECT_EQ(out[4 * x + 3], 0) << c.Name << " pad byte at " << x;
    rgb.push_back(out[4 * x + 2] << 16 | out[4 * x + 1] << 8 | out[4 * x]);
  }
  return rgb;
}

}  // namespace

TEST(X11Pixels, EveryTrueColorLayoutGivesTheSameColours) {
  const TLayoutCase cases[] = {
      {"32 bits, least significant byte first",
       {32, 8, false},
       {0x30, 0x20, 0x10, 0xAB, 0xFF, 0x00, 0x80, 0xCD},
       {0x102030, 0x8000FF}},
      {"32 bits, most significant byte first",
       {32, 8, true},
       {0xAB, 0x10, 0x20, 0x30, 0xCD, 0x80, 0x00, 0xFF},
       {0x102030, 0x8000FF}},
      {"32 bits, red and blue swapped", {32, 4, false, 0xFF, 0xFF00, 0xFF0000}, {0x30, 0x20, 0x10, 0x00}, {0x302010}},
      {"24 bits packed", {24, 6, false}, {0x30, 0x20, 0x10, 0xFF, 0x00, 0x80}, {0x102030, 0x8000FF}},
      {"16 bits 5-6-5",
       {16, 8, false, 0xF800, 0x07E0, 0x001F},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x838183}},
      {"16 bits 5-6-5, most significant byte first", {16, 2, true, 0xF800, 0x07E0, 0x001F}, {0xF8, 0x00}, {0xFF0000}},
      {"30-bit depth, 10 bits a channel",
       {32, 4, false, 0x3FF00000, 0x000FFC00, 0x000003FF},
       {0x04, 0x00, 0xF8, 0x3F},  // red 0x3FF, green 0x200, blue 0x004
       {0xFF8001}},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c), c.Expected) << c.Name;
}

TEST(X11Pixels, RowPaddingIsSkippedAndNothingIsWrittenPastTheBlock) {
  // Two rows of two 32-bit pixels, 12 bytes a row on the server's side.
  std::vector<uint8_t> data = {1, 2, 3, 0, 4,  5,  6,  0, 0xEE, 0xEE, 0xEE, 0xEE,
                               7, 8, 9, 0, 10, 11, 12, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  std::vector<uint8_t> out(2 * 12, 0x55);  // 12-byte rows on our side, 4 bytes spare each
  ConvertX11Pixels(data.data(), 2, 2, TX11PixelLayout{32, 12, false}, out.data(), 12);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 12), (std::vector<uint8_t>(4, 0x55)));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.begin() + 20),
            (std::vector<uint8_t>{7, 8, 9, 0, 10, 11, 12, 0}));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 20, out.end()), (std::vector<uint8_t>(4, 0x55)));
}
