// Conversion from bitmaps (every pixel format a bitmap can have), copies of
// PNG objects, pixel access, resizing and the clipboard path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "EncodeTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngErrors.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunkgAMA.h"
#include "png/chunks/ChunktRNS.h"

namespace {

// A bitmap of the format with random cells (random indices for the
// palette formats).
void FillBitmap(TBitmap& bitmap, TPixelFormat format, int width, int height, uint32_t seed) {
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int i = 0; i < bitmap.RowBytes(); ++i) row[i] = static_cast<uint8_t>(random());
  }
}

// The colour libpng reads for pixel (x, y), through the palette for
// palette images.
COLORREF DecodedColour(const TDecodedPng& d, uint32_t x, uint32_t y) {
  if (d.ColorType == 3) {
    const unsigned i = d.Sample(x, y, 0);
    return RGB(d.Palette.at(3 * i), d.Palette.at(3 * i + 1), d.Palette.at(3 * i + 2));
  }
  return RGB(static_cast<BYTE>(d.Sample(x, y, 0)), static_cast<BYTE>(d.Sample(x, y, 1)),
             static_cast<BYTE>(d.Sample(x, y, 2)));
}

TEST(ConvertFromBitmap, EveryPixelFormatSavesTheColoursTheBitmapShows) {
  struct TCase {
    TPixelFormat Format;
    int ColorType, BitDepth, Entries;
  };
  const TCase cases[] = {{TPixelFormat::pf1bit, 3, 1, 2},   {TPixelFormat::pf4bit, 3, 4, 16},
                         {TPixelFormat::pf8bit, 3, 8, 256}, {TPixelFormat::pf15bit, 2, 8, 0},
                         {TPixelFormat::pf16bit, 2, 8, 0},  {TPixelFormat::pf24bit, 2, 8, 0},
                         {TPixelFormat::pf32bit, 2, 8, 0},  {TPixelFormat::pfDevice, 2, 8, 0}};
  uint32_t seed = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE("pixel format " + std::to_string(static_cast<int>(c.Format)));
    TBitmap bitmap;
    FillBitmap(bitmap, c.Format, 37, 11, ++seed);
    TPNGObject png;
    png.CopyFrom(&bitmap);
    const TBytes file = SaveToBytes(png);
    EXPECT_EQ(ChunkOrder(file), c.ColorType == 3 ? "IHDR PLTE IDAT IEND" : "IHDR IDAT IEND");
    const TDecodedPng decoded = DecodeWithLibpng(file);
    ASSERT_TRUE(decoded.Error.empty()) << decoded.Error;
    EXPECT_EQ(decoded.ColorType, c.ColorType);
    EXPECT_EQ(decoded.BitDepth, c.BitDepth);
    EXPECT_EQ(decoded.Interlace, 0);
    EXPECT_EQ(decoded.Palette.size(), 3u * c.Entries);
    ASSERT_EQ(decoded.Width, 37u);
    ASSERT_EQ(decoded.Height, 11u);
    for (uint32_t y = 0; y < 11; ++y)
      for (uint32_t x = 0; x < 37; ++x)
        ASSERT_EQ(DecodedColour(decoded, x, y), bitmap.PixelColor(static_cast<int>(x), static_cast<int>(y)))
            << "pixel (" << x << ", " << y << ")";
  }
}

TEST(ConvertFromBitmap, ATopDownBitmapGivesAPositiveHeightAndItsTopRowFirst) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -3;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_TRUE(section);
  auto* rows = static_cast<uint8_t*>(bits);
  for (int y = 0; y < 3; ++y) rows[y * 8 + 2] = static_cast<uint8_t>(10 * (y + 1));  // red of column 0
  {
    TPNGObject png;
    png.BuildFromBitmapHandle(section, false, 0);
    EXPECT_EQ(png.ImageHeight(), 3);
    const TDecodedPng decoded = DecodeWithLibpng(SaveToBytes(png));
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(decoded.Sample(0, y, 0), 10 * (y + 1));
  }
  DeleteObject(section);
}

TEST(ConvertFromBitmap, ATransparentBitmapGetsATransparencyChunkForItsColour) {
  for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf8bit}) {
    TBitmap bitmap;
    FillBitmap(bitmap, format, 8, 8, 3);
    // The colour of pixel (5, 5), given as a plain RGB value.
    const COLORREF key = bitmap.PixelColor(5, 5);
    bitmap.SetTransparentColor(static_cast<TColor>(key));
    bitmap.SetTransparent(true);
    TPNGObject png;
    png.CopyFrom(&bitmap);
    EXPECT_EQ(png.TransparencyKind(), TPNGTransparency::trBinary);
    const TBytes file = SaveToBytes(png);
    const TDecodedPng decoded = DecodeWithLibpng(file);
    if (format == TPixelFormat::pf24bit) {
      EXPECT_EQ(ChunkOrder(file), "IHDR tRNS IDAT IEND");
      EXPECT_EQ(decoded.TransparentRgb[0], GetRValue(key));
      EXPECT_EQ(decoded.TransparentRgb[1], GetGValue(key));
      EXPECT_EQ(decoded.TransparentRgb[2], GetBValue(key));
    } else {
      EXPECT_EQ(ChunkOrder(file), "IHDR PLTE tRNS IDAT IEND");
      // Entries before the first one of the key colour stay opaque.
      ASSERT_FALSE(decoded.Transparency.empty());
      const size_t k = decoded.Transparency.size() - 1;
      EXPECT_EQ(decoded.Transparency[k], 0);
      EXPECT_EQ(RGB(decoded.Palette[3 * k], decoded.Palette[3 * k + 1], decoded.Palette[3 * k + 2]), key);
      for (size_t i = 0; i < k; ++i) EXPECT_EQ(decoded.Transparency[i], 255);
    }
  }
}

TEST(ConvertFromBitmap, ASystemColourAsTransparentColourIsTakenAsItsRgbValue) {
  TBitmap bitmap;
  FillBitmap(bitmap, TPixelFormat::pf24bit, 4, 4, 9);
  bitmap.SetTransparentColor(clBtnFace);
  bitmap.SetTransparent(true);
  TPNGObject png;
  png.CopyFrom(&bitmap);
  const TDecodedPng decoded = DecodeWithLibpng(SaveToBytes(png));
  const COLORREF face = ColorToRGB(clBtnFace);
  EXPECT_EQ(decoded.TransparentRgb[0], GetRValue(face));
  EXPECT_EQ(decoded.TransparentRgb[2], GetBValue(face));
}

TEST(ConvertFromBitmap, SettingsSurviveABitmapButComeFromACopiedPng) {
  TBitmap bitmap;
  FillBitmap(bitmap, TPixelFormat::pf24bit, 4, 4, 1);
  TPNGObject png;
  png.SetFilters(0x1F);
  png.SetCompressionLevel(3);
  png.SetInterlaceMethod(1);
  png.SetMaxIdatSize(70000);
  png.CopyFrom(&bitmap);
  EXPECT_EQ(png.Filters(), 0x1F);
  EXPECT_EQ(png.CompressionLevel(), 3);
  EXPECT_EQ(png.InterlaceMethod(), 1);
  EXPECT_EQ(png.MaxIdatSize(), 70000);
  EXPECT_EQ(DecodeWithLibpng(SaveToBytes(png)).Interlace, 1);

  TPNGObject copy;
  copy.CopyFrom(&png);
  EXPECT_EQ(copy.Filters(), 0x1F);
  EXPECT_EQ(copy.CompressionLevel(), 3);
  EXPECT_EQ(copy.InterlaceMethod(), 1);
  EXPECT_EQ(copy.MaxIdatSize(), 70000);
  EXPECT_EQ(SaveToBytes(copy), SaveToBytes(png));
}

TEST(ConvertFromBitmap, AnEmptyBitmapIsRefusedAndTheObjectKept) {
  TPNGObject png;
  BuildImage(png, 3, 3, 2, 8);
  TBitmap empty;
  EXPECT_THROW(png.CopyFrom(&empty), EInvalidGraphic);
  EXPECT_EQ(png.ImageWidth(), 3);
  EXPECT_THROW(png.BuildFromBitmapHandle(HBITMAP{}, false, 0), EInvalidGraphic);
  EXPECT_EQ(png.ImageWidth(), 3);
}

class TUnrelated : public TPersistent {
  OSTRANE_CLASS(TUnrelated, TPersistent)
};

TEST(CopyFrom, NoneClearsAndUnrelatedSourcesFailLeavingTheObject) {
  TPNGObject png;
  BuildImage(png, 3, 3, 2, 8);
  TUnrelated other;
  try {
    png.CopyFrom(&other);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TUnrelated to a TPNGObject");
  }
  EXPECT_EQ(png.ImageWidth(), 3);
  png.CopyFrom(nullptr);
  EXPECT_TRUE(png.IsEmpty());
  EXPECT_THROW(png.TransparencyKind(), EPNGHeaderNotPresent);
  EXPECT_EQ(png.KeyColor(), 0);
}

TEST(CopyFromPNG, ChunksAreCopiedButGammaTablesStartAsIdentity) {
  TPNGObject original;
  LoadFromBytes(original, FileBytes(PngSuiteFile("g25n2c08.png")));
  ASSERT_NE(original.GammaTable()[128], 128);
  TPNGObject copy;
  copy.CopyFrom(&original);
  ASSERT_EQ(copy.Chunks().SlotCount(), original.Chunks().SlotCount());
  for (uint32_t i = 0; i < copy.Chunks().SlotCount(); ++i)
    EXPECT_EQ(copy.Chunks().ChunkAt(i)->ClassType().Name(), original.Chunks().ChunkAt(i)->ClassType().Name());
  auto* gamma = copy.Chunks().FirstOfClass<TChunkgAMA>();
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->GammaValue(), original.Chunks().FirstOfClass<TChunkgAMA>()->GammaValue());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(copy.GammaTable()[i], i);
    EXPECT_EQ(copy.InverseGammaTable()[i], i);
  }
  const TChunkIHDR& a = original.HeaderChunk();
  const TChunkIHDR& b = copy.HeaderChunk();
  EXPECT_EQ(0, std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.RowBytes()) * a.Header().Height));
}

// ---- Pixel access

TEST(PixelAccess, RowAddressesFollowTheBufferLayout) {
  TPNGObject png;
  BuildImage(png, 3, 10, 2, 8);
  const TChunkIHDR& h = png.HeaderChunk();
  EXPECT_EQ(png.PixelRow(0), h.Pixels() + 9 * h.RowBytes());
  EXPECT_EQ(png.PixelRow(9), h.Pixels());
  EXPECT_EQ(png.AlphaRow(0), nullptr);
  EXPECT_EQ(png.LowByteRow(0), nullptr);
  BuildImage(png, 3, 10, 6, 16);
  EXPECT_EQ(png.AlphaRow(2), png.HeaderChunk().AlphaPlane() + 6);
  EXPECT_EQ(png.LowByteRow(0), png.HeaderChunk().LowBytes() + 9 * png.HeaderChunk().RowBytes());
  png.ClearChunks();
  EXPECT_THROW(png.PixelRow(0), EPNGHeaderNotPresent);
  EXPECT_THROW(png.AlphaRow(0), EPNGHeaderNotPresent);
  EXPECT_THROW(png.LowByteRow(0), EPNGHeaderNotPresent);
  EXPECT_EQ(png.GetPixelColor(0, 0), 0);
  png.SetPixelColor(0, 0, clWhite);
}

TEST(PixelAccess, GreyLevelsAndOutsidePixels) {
  struct TCase {
    const char* File;
    std::vector<int> Levels;
  };
  const TCase cases[] = {{"basn0g01.png", {0, 255}},
                         {"basn0g02.png", {0, 85, 170, 255}},
                         {"basn0g04.png", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}}};
  for (const TCase& c : cases) {
    TPNGObject png;
    LoadFromBytes(png, FileBytes(PngSuiteFile(c.File)));
    // The files carry a gamma chunk; the levels are those of identity tables.
    png.ResetGammaTables();
    std::set<int> seen;
    for (int y = 0; y < png.ImageHeight(); ++y)
      for (int x = 0; x < png.ImageWidth(); ++x) {
        const TColor colour = png.GetPixelColor(x, y);
        EXPECT_EQ(GetRValue(colour), GetGValue(colour));
        seen.insert(GetRValue(colour));
      }
    // Only the levels of the depth appear, and (nearly) all of them do.
    for (int level : seen) EXPECT_TRUE(std::count(c.Levels.begin(), c.Levels.end(), level)) << level;
    EXPECT_GE(seen.size() + 1, c.Levels.size()) << c.File;
    EXPECT_EQ(png.GetPixelColor(-1, 0), 0);
    EXPECT_EQ(png.GetPixelColor(png.ImageWidth(), 0), 0);
    EXPECT_EQ(png.GetPixelColor(0, png.ImageHeight()), 0);
  }
}

TEST(PixelAccess, SetPixelColorByColourType) {
  // RGB: the value's three low bytes as they are, system colours included.
  TPNGObject png;
  BuildImage(png, 4, 2, 2, 8);
  png.SetPixelColor(1, 1, RGB(10, 20, 30));
  EXPECT_EQ(png.GetPixelColor(1, 1), static_cast<TColor>(RGB(10, 20, 30)));
  png.SetPixelColor(2, 1, clBtnFace);
  const uint8_t* cell = png.PixelRow(1) + 6;
  EXPECT_EQ(cell[2], static_cast<uint32_t>(clBtnFace) & 0xFF);
  EXPECT_EQ(cell[1], (static_cast<uint32_t>(clBtnFace) >> 8) & 0xFF);
  EXPECT_EQ(cell[0], (static_cast<uint32_t>(clBtnFace) >> 16) & 0xFF);
  // Outside: nothing changes.
  png.SetPixelColor(4, 0, clWhite);
  png.SetPixelColor(0, -1, clWhite);
  EXPECT_EQ(png.GetPixelColor(0, 0), 0);

  // Palette: the nearest entry of the image palette, other cells kept.
  BuildImage(png, 9, 1, 3, 4);
  png.PixelRow(0)[0] = 0x35;
  const TChunkIHDR& h = png.HeaderChunk();
  const RGBQUAD& entry = h.BitmapInfo().bmiColors[9];
  png.SetPixelColor(1, 0, static_cast<TColor>(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue)));
  EXPECT_EQ(png.PixelRow(0)[0], 0x39);
  EXPECT_EQ(png.GetPixelColor(1, 0), static_cast<TColor>(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue)));
  // A system colour is looked up by its RGB value.
  png.SetPixelColor(0, 0, clBtnFace);
  const COLORREF face = ColorToRGB(clBtnFace);
  const unsigned nearest = GetNearestPaletteIndex(png.CurrentPalette(), face);
  EXPECT_EQ(png.PixelRow(0)[0] >> 4, nearest);

  // Grey with alpha: the red byte into the grey cell, alpha kept.
  BuildImage(png, 2, 1, 4, 8);
  png.AlphaRow(0)[1] = 77;
  png.SetPixelColor(1, 0, static_cast<TColor>(RGB(90, 1, 2)));
  EXPECT_EQ(png.PixelRow(0)[1], 90);
  EXPECT_EQ(png.AlphaRow(0)[1], 77);
  EXPECT_EQ(png.GetPixelColor(1, 0), static_cast<TColor>(RGB(90, 90, 90)));
}

TEST(PixelAccess, TheGammaTableMapsGreyAndPaletteColoursOnly) {
  TPNGObject png;
  // Building an image clears the chunks and with them the tables.
  const auto invert = [&] {
    for (int i = 0; i < 256; ++i) png.GammaTable()[i] = static_cast<uint8_t>(255 - i);
  };
  // Grey: the cell scaled to 8 bits, then the table.
  BuildImage(png, 3, 1, 0, 4);
  invert();
  png.PixelRow(0)[0] = 0x20;
  EXPECT_EQ(png.GetPixelColor(0, 0), static_cast<TColor>(RGB(255 - 34, 255 - 34, 255 - 34)));
  // Palette: each channel of the colour-table entry through the table.
  BuildImage(png, 2, 1, 3, 8);
  invert();
  png.PixelRow(0)[1] = 7;
  const RGBQUAD& entry = png.HeaderChunk().BitmapInfo().bmiColors[7];
  EXPECT_EQ(png.GetPixelColor(1, 0),
            static_cast<TColor>(RGB(255 - entry.rgbRed, 255 - entry.rgbGreen, 255 - entry.rgbBlue)));
  // Colour and grey-with-alpha cells as stored.
  BuildImage(png, 2, 1, 6, 8);
  invert();
  png.PixelRow(0)[3] = 1, png.PixelRow(0)[4] = 2, png.PixelRow(0)[5] = 3;
  EXPECT_EQ(png.GetPixelColor(1, 0), static_cast<TColor>(RGB(3, 2, 1)));
  BuildImage(png, 2, 1, 4, 16);
  invert();
  png.PixelRow(0)[1] = 40;
  EXPECT_EQ(png.GetPixelColor(1, 0), static_cast<TColor>(RGB(40, 40, 40)));
}

TEST(PixelAccess, SetPixelColorOnGreyTakesTheNearestLevelOfTheRamp) {
  TPNGObject png;
  BuildImage(png, 4, 1, 0, 4);
  png.PixelRow(0)[0] = 0xA5, png.PixelRow(0)[1] = 0x3C;
  png.SetPixelColor(2, 0, static_cast<TColor>(RGB(120, 120, 120)));
  // 119 is the nearest of the 4-bit levels (17 apart): cell 7, its neighbours kept.
  EXPECT_EQ(png.PixelRow(0)[1], 0x7C);
  EXPECT_EQ(png.PixelRow(0)[0], 0xA5);
  BuildImage(png, 9, 1, 0, 1);
  png.SetPixelColor(8, 0, clWhite);
  png.SetPixelColor(1, 0, static_cast<TColor>(RGB(200, 200, 200)));
  EXPECT_EQ(png.PixelRow(0)[0], 0x40);
  EXPECT_EQ(png.PixelRow(0)[1], 0x80);
}

TEST(PixelAccess, APaletteImageWithoutPaletteChunkHasNoEntries) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("basn3p08.png")));
  delete static_cast<TChunk*>(png.Chunks().RemoveItem(png.Chunks().FirstOfClass<TChunkPLTE>()));
  EXPECT_THROW(png.GetPixelColor(0, 0), EPngError);
}

// ---- Resizing

TEST(ResizeImage, RefusesEmptySizesAndKeepsTheImage) {
  TPNGObject png;
  BuildImage(png, 5, 5, 2, 8);
  EXPECT_THROW(png.ResizeImage(0, 10), EPNGInvalidNewSize);
  EXPECT_THROW(png.ResizeImage(10, -1), EPNGInvalidNewSize);
  EXPECT_EQ(png.ImageWidth(), 5);
  EXPECT_EQ(png.ImageHeight(), 5);
  TPNGObject empty;
  EXPECT_THROW(empty.ResizeImage(3, 3), EPNGHeaderNotPresent);
}

TEST(ResizeImage, ASizeWhoseBuffersCannotExistFailsAndKeepsTheImage) {
  TPNGObject png;
  BuildImage(png, 5, 5, 6, 16);
  png.PixelRow(1)[4] = 99;
  EXPECT_THROW(png.ResizeImage(2000000000, 2000000000), EOutOfMemory);
  EXPECT_EQ(png.ImageWidth(), 5);
  EXPECT_EQ(png.PixelRow(1)[4], 99);
  EXPECT_TRUE(SamplesMatch(png, DecodeWithLibpng(SaveToBytes(png))));
}

TEST(ResizeImage, EnlargingKeepsTheTopLeftAndAddsOpaqueBlack) {
  TPNGObject png;
  BuildImage(png, 3, 2, 6, 8);
  FillImage(png, 4, false);
  TPNGObject before;
  before.CopyFrom(&png);
  png.SetImageWidth(7);
  png.SetImageHeight(4);
  EXPECT_EQ(png.ImageWidth(), 7);
  EXPECT_EQ(png.ImageHeight(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool kept = x < 3 && y < 2;
      EXPECT_EQ(png.GetPixelColor(x, y), kept ? before.GetPixelColor(x, y) : 0) << x << "," << y;
      EXPECT_EQ(png.AlphaRow(y)[x], kept ? before.AlphaRow(y)[x] : 255) << x << "," << y;
    }
  // The next save encodes the resized buffer.
  EXPECT_TRUE(SamplesMatch(png, DecodeWithLibpng(SaveToBytes(png))));
}

TEST(ResizeImage, ShrinkingSixteenBitsKeepsTheLowBytesOfTheKeptPart) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("basn2c16.png")));
  std::vector<TBytes> low;
  for (int y = 0; y < 5; ++y) low.emplace_back(png.LowByteRow(y), png.LowByteRow(y) + 15);
  png.ResizeImage(5, 5);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(TBytes(png.LowByteRow(y), png.LowByteRow(y) + 15), low[y]) << y;
  EXPECT_EQ(png.HeaderChunk().RowBytes(), 16);
}

// ---- Clipboard

TEST(Clipboard, DataWrittenReadsBackAsTheSameImage) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("basn2c08.png")));
  TClipboardFormat format = 0;
  THandle data = 0;
  HPALETTE palette;
  png.WriteClipboardData(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  TPNGObject back;
  back.ReadClipboardData(format, data, palette);
  DeleteObject(HBITMAP(data));
  if (palette) DeleteObject(palette);
  ASSERT_EQ(back.ImageWidth(), 32);
  EXPECT_EQ(ChunkOrder(SaveToBytes(back)), "IHDR IDAT IEND");
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(back.GetPixelColor(x, y), png.GetPixelColor(x, y)) << x << "," << y;
}

}  // namespace
