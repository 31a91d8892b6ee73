// `pngtool encode` (a BMP file saved as PNG the way the Save command does)
// and `pngtool reencode` (a PNG file loaded and saved again), checked
// through libpng and against the same steps taken in this process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "EncodeTestSupport.h"
#include "platform/graphics/Bitmap.h"

namespace {

std::string TempFile(const std::string& name) {
  return ::testing::TempDir() + "pngtool_" + std::to_string(getpid()) + "_" + name;
}

int RunPngTool(const std::string& subcommand, const std::string& in, const std::string& out, bool quiet = false) {
  // Double quotes mean the same to a POSIX shell and to cmd.exe, which
  // strips a first one around the program.
  const std::string command = std::string(PNGTOOL_PATH) + " " + subcommand + " \"" + in + "\" \"" + out + "\"" +
                              (quiet ? " 2>" NULL_DEVICE : "");
  return std::system(command.c_str());
}

TEST(PngToolEncode, BmpFilesOfEveryDepthBecomePngFilesOfTheirColours) {
  struct TCase {
    TPixelFormat Format;
    int ColorType, BitDepth;
  };
  const TCase cases[] = {{TPixelFormat::pf1bit, 3, 1},
                         {TPixelFormat::pf4bit, 3, 4},
                         {TPixelFormat::pf8bit, 3, 8},
                         {TPixelFormat::pf24bit, 2, 8},
                         {TPixelFormat::pf32bit, 2, 8}};
  const std::string bmp = TempFile("in.bmp"), png = TempFile("out.png");
  uint32_t seed = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE("pixel format " + std::to_string(static_cast<int>(c.Format)));
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.Format);
    bitmap.SetSize(21, 6);
    std::mt19937 random(++seed);
    for (int y = 0; y < bitmap.Height(); ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
      for (int i = 0; i < bitmap.RowBytes(); ++i) row[i] = static_cast<uint8_t>(random());
    }
    bitmap.SaveToFile(bmp);
    // What the tool reads back is what the colours are compared against.
    TBitmap loaded;
    loaded.LoadFromFile(bmp);
    ASSERT_EQ(RunPngTool("encode", bmp, png), 0);
    const TDecodedPng decoded = DecodeWithLibpng(FileBytes(png));
    ASSERT_TRUE(decoded.Error.empty()) << decoded.Error;
    EXPECT_EQ(decoded.ColorType, c.ColorType);
    EXPECT_EQ(decoded.BitDepth, c.BitDepth);
    ASSERT_EQ(decoded.Width, 21u);
    ASSERT_EQ(decoded.Height, 6u);
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 21; ++x) {
        COLORREF colour;
        if (decoded.ColorType == 3) {
          const unsigned i = decoded.Sample(x, y, 0);
          colour = RGB(decoded.Palette.at(3 * i), decoded.Palette.at(3 * i + 1), decoded.Palette.at(3 * i + 2));
        } else {
          colour = RGB(static_cast<BYTE>(decoded.Sample(x, y, 0)), static_cast<BYTE>(decoded.Sample(x, y, 1)),
                       static_cast<BYTE>(decoded.Sample(x, y, 2)));
        }
        ASSERT_EQ(colour, loaded.PixelColor(static_cast<int>(x), static_cast<int>(y)))
            << "pixel (" << x << ", " << y << ")";
      }
  }
  std::remove(bmp.c_str());
  std::remove(png.c_str());
}

TEST(PngToolReencode, WritesTheFileALoadAndSaveGive) {
  const std::string out = TempFile("reencoded.png");
  for (const char* name : {"basn0g02.png", "basi3p04.png", "basn2c16.png", "basi6a08.png", "tbrn2c08.png"}) {
    SCOPED_TRACE(name);
    const TBytes original = FileBytes(PngSuiteFile(name));
    ASSERT_EQ(RunPngTool("reencode", PngSuiteFile(name), out), 0);
    TPNGObject png;
    LoadFromBytes(png, original);
    EXPECT_EQ(FileBytes(out), SaveToBytes(png));
  }
  std::remove(out.c_str());
  // A file that does not load fails the command.
  EXPECT_NE(RunPngTool("reencode", PngSuiteFile("xcsn0g01.png"), out, true), 0);
  std::remove(out.c_str());
}

}  // namespace
