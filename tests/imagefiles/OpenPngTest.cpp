// Opening a PNG draws its rows onto the new bitmap while they decode. The
// view must hold exactly what loading the whole image and then drawing it
// gives, for every kind of image, including those the fast way refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/OpenImages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/support/TestData.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

void PutBigEndian32(TBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A PNG file put together chunk by chunk, with zlib's CRC and deflate.
class TPngFile {
 public:
  TPngFile() : FBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} {}
  TPngFile& Chunk(const std::string& type, const TBytes& data) {
    PutBigEndian32(FBytes, uint32_t(data.size()));
    const size_t start = FBytes.size();
    FBytes.insert(FBytes.end(), type.begin(), type.end());
    FBytes.insert(FBytes.end(), data.begin(), data.end());
    PutBigEndian32(FBytes, uint32_t(crc32(0, FBytes.data() + start, uInt(FBytes.size() - start))));
    return *this;
  }
  TPngFile& Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
    TBytes data;
    PutBigEndian32(data, width);
    PutBigEndian32(data, height);
    data.insert(data.end(), {depth, colorType, 0, 0, 0});
    return Chunk("IHDR", data);
  }
  TPngFile& ImageData(const TBytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    TBytes compressed(size);
    EXPECT_EQ(compress2(compressed.data(), &size, raw.data(), uLong(raw.size()), 6), Z_OK);
    compressed.resize(size);
    return Chunk("IDAT", compressed);
  }
  TPngFile& End() { return Chunk("IEND", {}); }
  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
};

class OpenPngTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterPlatformGraphicFormats();
    PngCodecStartup();
  }
  static void TearDownTestSuite() { PngCodecShutdown(); }
  void SetUp() override {
    char pattern[] = "/tmp/ostrane-openpng-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::string Write(const std::string& name, const TBytes& bytes) const {
    const std::string path = (Folder / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // What opening did before rows went straight to the bitmap: the whole
  // image loaded, then drawn onto a bitmap of its size, white beneath
  // unless the image covers it.
  static std::unique_ptr<TBitmap> LoadedThenDrawn(const std::string& path) {
    TPNGObject png;
    png.LoadFromFile(path);
    auto bitmap = std::make_unique<TBitmap>();
    if (png.CoversItsRectangle()) {
      bitmap->SetSizeForDrawing(png.Width(), png.Height());
    } else {
      bitmap->SetHeight(png.Height());
      bitmap->SetWidth(png.Width());
    }
    bitmap->Canvas().Draw(0, 0, png);
    return bitmap;
  }

  static void ExpectOpensAsDrawn(const std::string& path) {
    const std::unique_ptr<TBitmap> expected = LoadedThenDrawn(path);
    TPicture view;
    OpenPictureFileNamed(view, path);
    TBitmap& opened = view.Bitmap();
    ASSERT_EQ(opened.Width(), expected->Width()) << path;
    ASSERT_EQ(opened.Height(), expected->Height()) << path;
    ASSERT_EQ(opened.BitsPerPixel(), expected->BitsPerPixel()) << path;
    for (int y = 0; y < opened.Height(); ++y)
      ASSERT_EQ(std::memcmp(opened.ScanLine(y), expected->ScanLine(y), size_t(opened.RowBytes())), 0)
          << path << ", row " << y;
  }

  fs::path Folder;
};

// Rows of random bytes, each behind one of the five filter types in turn,
// so that every unfilter-and-store routine runs.
TBytes FilteredRows(uint32_t height, size_t rowBytes, unsigned seed) {
  std::mt19937 random(seed);
  TBytes raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(uint8_t(y % 5));
    for (size_t i = 0; i < rowBytes; ++i) raw.push_back(uint8_t(random()));
  }
  return raw;
}

// The rows' bytes as 0 or 255, filter type 0.
TBytes Quantized(TBytes rows, size_t rowBytes) {
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = i % (rowBytes + 1) == 0 ? 0 : rows[i] & 1 ? 255 : 0;
  return rows;
}

TEST_F(OpenPngTest, EveryPngSuiteImageOpensAsItDraws) {
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(PngSuiteFile(""))) {
    const std::string name = entry.path().filename().string();
    // Files starting with x are broken on purpose.
    if (entry.path().extension() != ".png" || name[0] == 'x') continue;
    ExpectOpensAsDrawn(entry.path().string());
    ++opened;
  }
  EXPECT_GT(opened, 150);
}

// Larger than one band of rows, widths that end mid-word, with and
// without gamma and alpha, data that ends rows early, and a transparency
// chunk after the data (which the rows already drawn did not know of).
TEST_F(OpenPngTest, MadeImagesOpenAsTheyDraw) {
  struct TCase {
    const char* Name;
    uint32_t Width, Height;
    uint8_t Depth, ColorType;
    uint32_t RowsInData;
    bool Gamma, TransparencyAfterData;
    bool KeyBeforeData = false;
  };
  const TCase cases[] = {
      {"rgb8", 301, 1100, 8, 2, 1100, false, false},  {"rgb8-gamma", 299, 700, 8, 2, 700, true, false},
      {"rgb16", 150, 900, 16, 2, 900, false, false},  {"grey1", 3001, 800, 1, 0, 800, false, false},
      {"grey2", 1001, 900, 2, 0, 900, true, false},   {"grey16", 501, 700, 16, 0, 700, false, false},
      {"palette8", 777, 700, 8, 3, 700, false, false}, {"rgb8-short", 303, 900, 8, 2, 500, false, false},
      {"grey8-short", 1000, 600, 8, 0, 1, false, false}, {"palette8-short", 555, 600, 8, 3, 300, false, false},
      {"rgba8", 301, 900, 8, 6, 900, true, false},     {"grey-alpha16", 201, 800, 16, 4, 800, false, false},
      {"rgba16-short", 99, 900, 16, 6, 400, false, false}, {"rgb8-trns-after", 301, 900, 8, 2, 900, false, true},
      {"rgb8-key", 301, 900, 8, 2, 900, false, false, true}, {"grey4-key-short", 1001, 900, 4, 0, 500, false, false, true},
      {"palette8-key", 555, 700, 8, 3, 700, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint32_t channels = c.ColorType == 2 ? 3 : c.ColorType == 6 ? 4 : c.ColorType == 4 ? 2 : 1;
    const size_t rowBytes = (size_t(c.Width) * channels * c.Depth + 7) / 8;
    TPngFile png;
    png.Header(c.Width, c.Height, c.Depth, c.ColorType);
    if (c.Gamma) png.Chunk("gAMA", {0, 0, 0x8C, 0xA0});
    if (c.ColorType == 3) {
      TBytes palette;
      for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(255 - i), uint8_t(i), uint8_t(i * 7)});
      png.Chunk("PLTE", palette);
    }
    // Black rows under a black key colour: all of it shows white.
    const TBytes rows = c.TransparencyAfterData ? TBytes(c.RowsInData * (rowBytes + 1))
                                                : FilteredRows(c.RowsInData, rowBytes, c.Width);
    if (c.KeyBeforeData) {
      // Black, or the palette's last entry, is transparent: the rows' bytes
      // are 0 or 255, so it is everywhere.
      TBytes key = c.ColorType == 3 ? TBytes(256, 255) : c.ColorType == 2 ? TBytes(6) : TBytes(2);
      if (c.ColorType == 3) key[255] = 0;
      png.Chunk("tRNS", key);
    }
    png.ImageData(c.KeyBeforeData ? Quantized(rows, rowBytes) : rows);
    if (c.TransparencyAfterData) png.Chunk("tRNS", {0, 0, 0, 0, 0, 0});
    png.End();
    ExpectOpensAsDrawn(Write(std::string(c.Name) + ".png", png.Bytes()));
  }
}

}  // namespace
