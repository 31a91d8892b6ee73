// BMP reading and writing: round trips of every pixel format, files written
// by an independent tool, run-length data, and malformed input.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "GraphicsTestUtil.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFile.h"

using namespace GraphicsTest;

namespace {

const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit, TPixelFormat::pfDevice};

// A bitmap of an odd width (so rows carry padding) with varied raw pixels.
void FillPattern(TBitmap& bitmap, TPixelFormat format, int width = 13, int height = 7) {
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  int usedBits = width * bitmap.BitsPerPixel();
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int i = 0; i < (usedBits + 7) / 8; ++i) row[i] = static_cast<uint8_t>(y * 37 + i * 11 + 5);
    // The last byte of a partial row keeps only the image's bits.
    if (usedBits % 8) row[usedBits / 8] &= static_cast<uint8_t>(0xFF00 >> (usedBits % 8));
    if (format == TPixelFormat::pf15bit)
      for (int x = 0; x < width; ++x) row[2 * x + 1] &= 0x7F;
  }
}

std::vector<uint8_t> Written(TBitmap& bitmap) {
  TMemoryStream stream;
  bitmap.WriteToStream(stream);
  return stream.Bytes();
}

void ReadBytes(TBitmap& bitmap, const std::vector<uint8_t>& bytes) {
  TByteViewStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  bitmap.ReadFromStream(stream);
}

void ExpectSameRows(TBitmap& a, TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.RowBytes(), b.RowBytes());
  int usedBytes = (a.Width() * a.BitsPerPixel() + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), usedBytes), 0) << "row " << y;
}

TEST(BmpRoundTrip, EveryPixelFormatComesBackUnchanged) {
  for (TPixelFormat format : kAllFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap original;
    FillPattern(original, format);
    std::vector<uint8_t> bytes = Written(original);
    ASSERT_EQ(bytes[0], 'B');
    uint16_t bitCount = bytes[28] | (bytes[29] << 8);
    EXPECT_EQ(bitCount, original.BitsPerPixel());

    TBitmap copy;
    ReadBytes(copy, bytes);
    TPixelFormat expected = format == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : format;
    EXPECT_EQ(copy.PixelFormat(), expected);
    ExpectSameRows(original, copy);
    for (int i = 0; i < (original.BitsPerPixel() <= 8 ? 1 << original.BitsPerPixel() : 0); ++i)
      EXPECT_EQ(std::memcmp(&original.DibInfo().bmiColors[i], &copy.DibInfo().bmiColors[i], 3), 0) << i;
  }
}

TEST(BmpRoundTrip, WrittenFilesReadTheSameWithAnIndependentReader) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  for (TPixelFormat format : kAllFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap bitmap;
    FillPattern(bitmap, format);
    std::string name = TempFileName(".bmp");
    bitmap.SaveToFile(name);
    TRgbImage decoded;
    bool ok = DecodeWithConvert(name, decoded);
    std::remove(name.c_str());
    ASSERT_TRUE(ok);
    int bits = bitmap.BitsPerPixel() == 16 ? 5 : 8;
    EXPECT_EQ(CountDifferences(BitmapPixels(bitmap), decoded, bits), 0);
  }
}

TEST(BmpRoundTrip, PackedDibComesBackUnchanged) {
  for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit}) {
    TBitmap original;
    FillPattern(original, format);
    std::vector<uint8_t> dib = MakePackedDib(original);
    TBitmap copy;
    ReadPackedDib(copy, dib.data(), dib.size());
    EXPECT_EQ(copy.PixelFormat(), format);
    ExpectSameRows(original, copy);
  }
}

TEST(BmpRoundTrip, EmptyBitmapWritesNothingAndReadsBackEmpty) {
  TBitmap empty;
  EXPECT_TRUE(Written(empty).empty());
  TBitmap bitmap;
  FillPattern(bitmap, TPixelFormat::pf24bit);
  ReadBytes(bitmap, {});
  EXPECT_TRUE(bitmap.Empty());
}

// Files written by ImageMagick in several layouts read to the pixels it
// reads from them itself.
TEST(BmpForeign, ImageMagickFilesReadToTheSamePixels) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string source = "-size 37x11 -seed 7 plasma:fractal";
  struct TCase {
    const char* Options;
    const char* Type;
    TPixelFormat Format;
  };
  const TCase cases[] = {
      {"", "BMP3", TPixelFormat::pf24bit},
      {"", "BMP", TPixelFormat::pf24bit},
      {"-alpha set -channel A -evaluate set 50% +channel -define bmp:format=bmp4", "BMP", TPixelFormat::pf32bit},
      {"+dither -colors 200 -type Palette", "BMP3", TPixelFormat::pf8bit},
      {"+dither -colors 12 -type Palette", "BMP3", TPixelFormat::pf4bit},
      {"+dither -colors 200 -type Palette -compress RLE", "BMP3", TPixelFormat::pf8bit},
      {"-threshold 50% -type Bilevel", "BMP3", TPixelFormat::pf1bit},
      {"-define bmp:subtype=RGB565", "BMP", TPixelFormat::pf16bit},
      {"-define bmp:subtype=RGB555", "BMP", TPixelFormat::pf15bit},
      {"-flip -define bmp:top-down=true", "BMP3", TPixelFormat::pf24bit},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    std::string name = TempFileName(".bmp");
    if (!RunConvert(source + " " + c.Options + " " + c.Type + ":" + name)) {
      std::remove(name.c_str());
      continue;  // an older ImageMagick without that option
    }
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(name));
    TRgbImage expected;
    ASSERT_TRUE(DecodeWithConvert(name, expected));
    std::remove(name.c_str());
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    EXPECT_EQ(CountDifferences(BitmapPixels(bitmap), expected, bitmap.BitsPerPixel() == 16 ? 5 : 8), 0);
  }
}

// ---- Run-length data

TBmpLayout Rle8Spec(std::vector<uint8_t> data) {
  TBmpLayout layout;
  layout.Width = 6;
  layout.Height = 3;
  layout.Compression = BI_RLE8;
  for (uint32_t i = 0; i < 8; ++i) layout.Colors.push_back(i * 0x202020);
  layout.Pixels = std::move(data);
  return layout;
}

// Row y (0 = top) as palette indexes read back through the colours.
std::vector<int> IndexRow(const TBitmap& bitmap, int y) {
  std::vector<int> row;
  for (int x = 0; x < bitmap.Width(); ++x) row.push_back(GetRValue(bitmap.PixelColor(x, y)) / 0x20);
  return row;
}

TEST(BmpRle, Rle8RunsLiteralsEndOfLineAndDelta) {
  // Bottom row: run of 2 x 1, literal 3,4,5 (padded), end of line.
  // Middle row: delta (2, 1) from (0, 1)... skipped; instead a run then end of line.
  std::vector<uint8_t> data = {2, 1, 0, 3, 3, 4, 5, 0, 0, 0,  // row 0 (bottom)
                               0, 2, 3, 1,                    // move right 3, up 1: (3, 2)
                               3, 7,                          // 7 at x = 3..5 of the top row
                               0, 1};                         // end of image
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(Rle8Spec(data)));
  EXPECT_EQ(IndexRow(bitmap, 2), (std::vector<int>{1, 1, 3, 4, 5, 0}));
  EXPECT_EQ(IndexRow(bitmap, 1), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(IndexRow(bitmap, 0), (std::vector<int>{0, 0, 0, 7, 7, 7}));
}

TEST(BmpRle, Rle4NibblesAlternate) {
  TBmpLayout layout = Rle8Spec({5, 0x12, 0, 0,           // bottom: 1 2 1 2 1
                                0, 3, 0x34, 0x50, 0, 0,  // literal 3 4 5 (2 bytes, padded)
                                1, 0x60, 0, 1});         // 6 on the top row, end
  layout.BitCount = 4;
  layout.Compression = BI_RLE4;
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(layout));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(IndexRow(bitmap, 2), (std::vector<int>{1, 2, 1, 2, 1, 0}));
  EXPECT_EQ(IndexRow(bitmap, 1), (std::vector<int>{3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(IndexRow(bitmap, 0), (std::vector<int>{6, 0, 0, 0, 0, 0}));
}

TEST(BmpRle, DataLeavingTheImageIsDroppedWithoutHarm) {
  const std::vector<std::vector<uint8_t>> cases = {
      {255, 1, 255, 2, 0, 0, 255, 3},      // runs far past the right edge
      {0, 255, 1, 2, 3},                   // literal longer than the data
      {0, 2, 255, 255, 4, 4, 0, 0, 4, 4},  // delta below the last row
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 1},      // end of line past the last row
      {0, 2},                              // delta cut short
  };
  for (const auto& data : cases) {
    TBitmap bitmap;
    ASSERT_NO_THROW(ReadBytes(bitmap, MakeBmp(Rle8Spec(data))));
    EXPECT_EQ(bitmap.Width(), 6);
  }
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(Rle8Spec(cases[0])));
  EXPECT_EQ(IndexRow(bitmap, 2), (std::vector<int>(6, 1)));
  EXPECT_EQ(IndexRow(bitmap, 1), (std::vector<int>(6, 3)));
}

// ---- Headers, masks and tables

TEST(BmpRead, TruncatedPixelDataLeavesTheRestBlack) {
  TBmpLayout layout;
  layout.BitCount = 24;
  layout.Width = 2;
  layout.Height = 3;
  layout.Pixels = {0, 0, 255, 0, 0, 255, 0, 0};  // the bottom row, then 2 bytes
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(layout));
  EXPECT_EQ(bitmap.PixelColor(0, 2), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0, 0, 0));
}

TEST(BmpRead, BitFieldMasksOfAnyWidth) {
  TBmpLayout layout;
  layout.BitCount = 16;
  layout.Width = 2;
  layout.Height = 1;
  layout.Compression = BI_BITFIELDS;
  layout.Masks = {0x0F00, 0x00F0, 0x000F};  // 4-4-4
  layout.Pixels = {0x0F, 0x08, 0xF0, 0x00};
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(layout));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0x88, 0x00, 0xFF));
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0x00, 0xFF, 0x00));
}

TEST(BmpRead, ShortColourTableEntriesAreBlack) {
  TBmpLayout layout;
  layout.Width = 3;
  layout.Height = 1;
  layout.ColorsUsed = 1;
  layout.Colors = {0xFF0000};
  layout.Pixels = {0, 1, 255, 0};
  TBitmap bitmap;
  ReadBytes(bitmap, MakeBmp(layout));
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(2, 0), RGB(0, 0, 0));
}

TEST(BmpRead, MalformedFilesFailWithThePlatformMessages) {
  auto withHeader = [](auto change) {
    TBmpLayout layout;
    layout.Pixels.assign(8, 0);
    change(layout);
    return MakeBmp(layout);
  };
  std::vector<uint8_t> notBm = withHeader([](TBmpLayout&) {});
  notBm[0] = 'P';
  std::vector<uint8_t> cutHeader = withHeader([](TBmpLayout&) {});
  cutHeader.resize(30);
  std::vector<uint8_t> cutTable = withHeader([](TBmpLayout& s) { s.Colors.assign(256, 0); });
  cutTable.resize(14 + 40 + 100);

  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool ReadError;
  };
  const TCase cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}, false},
      {"not BM", notBm, false},
      {"shorter than the file header", {'B', 'M', 0, 0}, true},
      {"cut in the info header", cutHeader, true},
      {"cut in the colour table", cutTable, true},
      {"two planes", withHeader([](TBmpLayout& s) { s.Planes = 2; }), false},
      {"3 bits", withHeader([](TBmpLayout& s) { s.BitCount = 3; }), false},
      {"zero width", withHeader([](TBmpLayout& s) { s.Width = 0; }), false},
      {"negative width", withHeader([](TBmpLayout& s) { s.Width = -4; }), false},
      {"zero height", withHeader([](TBmpLayout& s) { s.Height = 0; }), false},
      {"300 colours", withHeader([](TBmpLayout& s) { s.ColorsUsed = 300; }), false},
      {"RLE8 at 4 bits", withHeader([](TBmpLayout& s) { s.Compression = BI_RLE8, s.BitCount = 4; }), false},
      {"top-down RLE", withHeader([](TBmpLayout& s) { s.Compression = BI_RLE8, s.Height = -2; }), false},
      {"JPEG inside", withHeader([](TBmpLayout& s) { s.Compression = 4, s.BitCount = 0; }), false},
      {"zero mask", withHeader([](TBmpLayout& s) {
         s.BitCount = 16, s.Compression = BI_BITFIELDS, s.Masks = {0xF800, 0, 0x1F};
       }),
       false},
      {"mask outside the pixel", withHeader([](TBmpLayout& s) {
         s.BitCount = 16, s.Compression = BI_BITFIELDS, s.Masks = {0xF0000, 0x7E0, 0x1F};
       }),
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    try {
      ReadBytes(bitmap, c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_TRUE(c.ReadError);
      EXPECT_EQ(e.Message(), "Stream read error");
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.ReadError);
      EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bitmap.Width(), 3);  // a failed read keeps the old image
  }
}

// Out of memory where the image cannot fit the memory, "not valid" where it
// could but the file brings too few bytes for it; never an allocation.
TEST(BmpRead, TinyFilesDeclaringHugeImagesGiveAMessage) {
  for (uint16_t bits : {1, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    TBmpLayout layout;
    layout.BitCount = bits;
    layout.Width = layout.Height = 65535;
    layout.Pixels.assign(8, 0);
    std::vector<uint8_t> bytes = MakeBmp(layout);
    ASSERT_LE(bytes.size(), 14u + 40 + 1024 + 8);
    uint64_t stride = (65535u * bits + 31) / 32 * 4;
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    try {
      ReadBytes(bitmap, bytes);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(e.Message(), "Out of memory");
    } catch (const EInvalidGraphic& e) {
      EXPECT_LE(stride * 65535, PhysicalMemoryBytes());
      EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bitmap.Width(), 3);
  }
}

// Rows beyond 64 MiB must bring a 1024th of their bytes; above 2^28
// pixels every image is too large, whatever the data.
TEST(BmpRead, HeaderSizesAreBoundedByTheDataAndTheLargestImage) {
  struct TCase {
    const char* Name;
    uint16_t Bits;
    int32_t Height;
    size_t PixelBytes;
    std::string Error;
  } cases[] = {
      {"2^28 pixels of one bit, no data", 1, 16384, 8, ""},
      {"one row above 2^28 pixels", 1, 16385, 8, "Out of memory"},
      {"256 MiB of rows with a 1024th of them", 8, 16384, 256 << 10, ""},
      {"one byte short", 8, 16384, (256 << 10) - 1, "Bitmap image is not valid"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpLayout layout;
    layout.BitCount = c.Bits;
    layout.Width = 16384;
    layout.Height = c.Height;
    layout.Pixels.assign(c.PixelBytes, 0);
    TBitmap bitmap;
    std::string error;
    try {
      ReadBytes(bitmap, MakeBmp(layout));
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(bitmap.Height(), error.empty() ? c.Height : 0);
  }
}

TEST(BmpRead, HugeImagesThatFitNoMachineRunOutOfMemory) {
  TBmpLayout layout;
  layout.BitCount = 32;
  layout.Width = 0x7FFFFFFF;
  layout.Height = 0x7FFFFFFF;
  TBitmap bitmap;
  EXPECT_THROW(ReadBytes(bitmap, MakeBmp(layout)), EOutOfMemory);
}

}  // namespace
