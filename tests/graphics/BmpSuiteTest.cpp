// BMP Suite: good files decode to the pixels an independent reader sees,
// questionable and bad files read or fail with the platform's errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "GraphicsTestUtil.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/TestData.h"

using namespace GraphicsTest;

namespace {

// The .bmp files of one of the suite's folders, as paths.
std::vector<std::string> FilesIn(const std::string& folder) {
  const std::string base = SuiteFolder(TTestSuite::Bmp) + folder + "/";
  if (!std::filesystem::is_directory(base)) throw std::runtime_error("the test data folder " + base + " is missing");
  std::vector<std::string> paths;
  for (const std::string& name : SuiteFileNames(TTestSuite::Bmp, ".bmp", folder))
    paths.push_back(BmpSuiteFile(folder + "/" + name));
  return paths;
}

// Significant bits per channel: 16-bit files carry 5 (6 for green in 5-6-5),
// which readers widen in different ways.
int ChannelBits(const std::string& name) { return name.find("rgb16") != std::string::npos ? 5 : 8; }

// Loads the file; returns the message of a clean failure, or "" on success.
std::string LoadOrMessage(TBitmap& bitmap, const std::string& name) {
  try {
    bitmap.LoadFromFile(name);
    return "";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid") << name;
    return e.Message();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error") << name;
    return e.Message();
  } catch (const EOutOfMemory& e) {
    return e.Message();
  }
}

TEST(BmpSuite, GoodFilesMatchAnIndependentReader) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  auto files = FilesIn("g");
  ASSERT_GE(files.size(), 20u);
  for (const std::string& name : files) {
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(name)) << name;
    TRgbImage expected;
    ASSERT_TRUE(DecodeWithConvert(name, expected)) << name;
    EXPECT_EQ(CountDifferences(BitmapPixels(bitmap), expected, ChannelBits(name)), 0) << name;
  }
}

TEST(BmpSuite, GoodFilesKeepTheirPixelFormat) {
  const std::map<std::string, TPixelFormat> formats = {
      {"pal1.bmp", TPixelFormat::pf1bit},       {"pal4.bmp", TPixelFormat::pf4bit},
      {"pal4rle.bmp", TPixelFormat::pf4bit},    {"pal8.bmp", TPixelFormat::pf8bit},
      {"pal8rle.bmp", TPixelFormat::pf8bit},    {"pal8os2.bmp", TPixelFormat::pf8bit},
      {"rgb16.bmp", TPixelFormat::pf15bit},     {"rgb16bfdef.bmp", TPixelFormat::pf15bit},
      {"rgb16-565.bmp", TPixelFormat::pf16bit}, {"rgb24.bmp", TPixelFormat::pf24bit},
      {"rgb32.bmp", TPixelFormat::pf32bit},     {"rgb32bf.bmp", TPixelFormat::pf32bit},
  };
  for (const auto& [file, format] : formats) {
    TBitmap bitmap;
    bitmap.LoadFromFile(BmpSuiteFile("g/" + file));
    EXPECT_EQ(bitmap.PixelFormat(), format) << file;
    EXPECT_EQ(bitmap.Width(), 127) << file;
  }
}

TEST(BmpSuite, QuestionableFilesReadOrFailCleanly) {
  // Those that read must show the image an independent reader sees, in the
  // file itself or in the good file it restates (some readers misread the
  // OS/2 variants).
  const std::map<std::string, std::string> references = {
      {"pal1p1.bmp", "q/pal1p1.bmp"},        {"pal8offs.bmp", "g/pal8.bmp"},      {"pal8os2sp.bmp", "g/pal8.bmp"},
      {"pal8os2v2.bmp", "g/pal8.bmp"},       {"pal8os2v2-16.bmp", "g/pal8.bmp"},  {"pal8os2v2-sz.bmp", "g/pal8.bmp"},
      {"pal8os2v2-40sz.bmp", "g/pal8.bmp"},  {"pal8os2-hs.bmp", "g/pal8.bmp"},    {"pal8os2-sz.bmp", "g/pal8.bmp"},
      {"rgb32h52.bmp", "g/rgb24.bmp"},       {"rgb32-xbgr.bmp", "g/rgb24.bmp"},   {"rgb24largepal.bmp", "g/rgb24.bmp"},
      {"rgb32fakealpha.bmp", "g/rgb24.bmp"}, {"rgb32-111110.bmp", "g/rgb24.bmp"},
  };
  int read = 0, compared = 0;
  for (const std::string& name : FilesIn("q")) {
    TBitmap bitmap;
    std::string message = LoadOrMessage(bitmap, name);
    if (!message.empty()) continue;
    ++read;
    auto reference = references.find(std::filesystem::path(name).filename().string());
    TRgbImage expected;
    if (reference != references.end() && HaveConvert() &&
        DecodeWithConvert(BmpSuiteFile(reference->second), expected)) {
      ++compared;
      int bits = name.find("111110") != std::string::npos ? 5 : 8;
      EXPECT_EQ(CountDifferences(BitmapPixels(bitmap), expected, bits), 0) << name;
    }
  }
  if (HaveConvert()) {
    EXPECT_EQ(compared, static_cast<int>(references.size()));
  }
  EXPECT_GT(read, 20);
}

// The reference reader knows no 2-bit files: decode them here, straight
// from the file's bytes.
TEST(BmpSuite, TwoBitFilesDecode) {
  for (const char* file : {"q/pal2.bmp", "q/pal2color.bmp"}) {
    TMemoryStream bytes;
    bytes.LoadFromFile(BmpSuiteFile(file));
    const uint8_t* d = bytes.Memory();
    auto u32 = [&](size_t at) { return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24); };
    uint32_t offset = u32(10), width = u32(18), height = u32(22);
    uint32_t stride = (width * 2 + 31) / 32 * 4;
    TBitmap bitmap;
    bitmap.LoadFromFile(BmpSuiteFile(file));
    ASSERT_EQ(bitmap.Width(), static_cast<int>(width));
    int differences = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        unsigned index = (d[offset + (height - 1 - y) * stride + x / 4] >> (6 - 2 * (x % 4))) & 3;
        const uint8_t* c = d + 54 + 4 * index;
        if (bitmap.PixelColor(x, y) != RGB(c[2], c[1], c[0])) ++differences;
      }
    EXPECT_EQ(differences, 0) << file;
  }
}

TEST(BmpSuite, BadFilesFailCleanlyOrReadPartly) {
  for (const std::string& name : FilesIn("b")) {
    TBitmap bitmap;
    LoadOrMessage(bitmap, name);
    if (!bitmap.Empty()) {
      EXPECT_GT(bitmap.Width() * bitmap.Height(), 0) << name;
    }
  }
}

TEST(BmpSuite, HugeDeclaredSizesGiveAMessage) {
  for (const char* name : {"b/reallybig.bmp", "b/badbitcount.bmp", "b/badplanes.bmp", "b/badwidth.bmp",
                           "b/rgb16-880.bmp", "b/badpalettesize.bmp", "b/badheadersize.bmp"}) {
    TBitmap bitmap;
    EXPECT_FALSE(LoadOrMessage(bitmap, BmpSuiteFile(name)).empty()) << name;
    EXPECT_TRUE(bitmap.Empty()) << name;
  }
}

}  // namespace
