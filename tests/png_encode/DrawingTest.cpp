// Drawing onto canvases (plain, one transparent colour, alpha blending) and
// conversion into bitmaps.

#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunktRNS.h"

namespace {

// A 24-bit bitmap of one colour to draw onto.
void Background(TBitmap& bitmap, int width, int height, COLORREF colour) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  bitmap.Canvas().Brush().SetColor(static_cast<TColor>(colour));
  bitmap.Canvas().FillRect(RECT{0, 0, width, height});
}

void SetRgba(TPNGObject& png, int x, int y, COLORREF colour, uint8_t alpha) {
  uint8_t* cell = png.PixelRow(y) + 3 * x;
  cell[0] = GetBValue(colour), cell[1] = GetGValue(colour), cell[2] = GetRValue(colour);
  png.AlphaRow(y)[x] = alpha;
}

// Adds a transparency chunk with the given data bytes after the header
// (and palette), as a load would have read it.
TChunktRNS& AddTransparency(TPNGObject& png, const TBytes& alphas, bool binary) {
  auto* trns = new TChunktRNS(&png);
  trns->FAlphaValues.fill(255);
  std::copy(alphas.begin(), alphas.end(), trns->FAlphaValues.begin());
  trns->SetPayloadSize(static_cast<int32_t>(alphas.size()));
  std::copy(alphas.begin(), alphas.end(), trns->Payload());
  trns->FBinaryTransparency = binary;
  // Behind the header and palette, before the image data.
  TPNGList& list = png.Chunks();
  const uint32_t at = list.FirstOfClass<TChunkPLTE>() ? 2 : 1;
  list.AppendItem(nullptr);
  for (uint32_t i = list.SlotCount() - 1; i > at; --i) list.SetItemAt(i, list.ItemAt(i - 1));
  list.SetItemAt(at, trns);
  return *trns;
}

void SetPaletteEntry(TPNGObject& png, int index, COLORREF colour) {
  RGBQUAD q = png.HeaderChunk().BitmapInfo().bmiColors[index];
  q.rgbRed = GetRValue(colour);
  q.rgbGreen = GetGValue(colour);
  q.rgbBlue = GetBValue(colour);
  png.HeaderChunk().SetColorTableEntry(index, q);
}

// ---- Alpha blending

TEST(DrawWithAlpha, BlendFiguresOfTheIntegerFormula) {
  struct TCase {
    COLORREF Source;
    uint8_t Alpha;
    COLORREF Destination, Result;
  };
  const TCase cases[] = {
      {RGB(255, 0, 0), 128, RGB(0, 0, 0), RGB(128, 0, 0)},
      {RGB(0, 0, 0), 128, RGB(255, 255, 255), RGB(127, 127, 127)},
      {RGB(10, 200, 30), 0, RGB(1, 2, 3), RGB(1, 2, 3)},
      {RGB(10, 200, 30), 255, RGB(1, 2, 3), RGB(10, 200, 30)},
      {RGB(100, 50, 25), 1, RGB(0, 255, 128),
       RGB((100 + 0 * 254 + 255) >> 8, (50 + 255 * 254 + 255) >> 8, (25 + 128 * 254 + 255) >> 8)},
  };
  for (const TCase& c : cases) {
    TPNGObject png;
    BuildImage(png, 1, 1, 6, 8);
    SetRgba(png, 0, 0, c.Source, c.Alpha);
    TBitmap bitmap;
    Background(bitmap, 1, 1, c.Destination);
    bitmap.Canvas().Draw(0, 0, png);
    EXPECT_EQ(bitmap.PixelColor(0, 0), c.Result) << "alpha " << int(c.Alpha);
  }
}

TEST(DrawWithAlpha, StretchingTakesTruncatedSourceColumnsAndRows) {
  TPNGObject png;
  BuildImage(png, 4, 2, 6, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetRgba(png, x, y, RGB(10 * x, 100 * y, 7), 255);
  struct TCase {
    int Width, Height;
    std::vector<int> Columns, Rows;
  };
  const TCase cases[] = {
      {8, 4, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},  // twice the size: 2 x 2 blocks
      {2, 2, {0, 2}, {0, 1}},                          // 4 columns into 2
      {6, 3, {0, 0, 1, 2, 2, 3}, {0, 0, 1}},           // 2 rows into 3: 0, 0, 1
  };
  for (const TCase& c : cases) {
    TBitmap bitmap;
    Background(bitmap, c.Width, c.Height, RGB(255, 255, 255));
    png.DrawOnCanvas(bitmap.Canvas(), RECT{0, 0, c.Width, c.Height});
    for (int r = 0; r < c.Height; ++r)
      for (int i = 0; i < c.Width; ++i)
        EXPECT_EQ(bitmap.PixelColor(i, r), RGB(10 * c.Columns[i], 100 * c.Rows[r], 7))
            << c.Width << "x" << c.Height << " at " << i << "," << r;
  }
}

TEST(DrawWithAlpha, ZeroRectanglesDrawNothingAndReversedOnesAreNormalised) {
  TPNGObject png;
  BuildImage(png, 2, 2, 6, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) SetRgba(png, x, y, RGB(0, 0, 0), 255);
  TBitmap bitmap;
  Background(bitmap, 4, 4, RGB(255, 255, 255));
  png.DrawOnCanvas(bitmap.Canvas(), RECT{1, 1, 1, 3});
  png.DrawOnCanvas(bitmap.Canvas(), RECT{1, 1, 3, 1});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.PixelColor(x, y), RGB(255, 255, 255));
  png.DrawOnCanvas(bitmap.Canvas(), RECT{3, 4, 1, 2});  // right to left, bottom to top
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 2;
      EXPECT_EQ(bitmap.PixelColor(x, y), inside ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
    }
}

TEST(DrawWithAlpha, GreyWithAlphaBlendsTheRawGreyValue) {
  TPNGObject png;
  BuildImage(png, 2, 1, 4, 8);
  png.PixelRow(0)[0] = 100, png.PixelRow(0)[1] = 200;
  png.AlphaRow(0)[0] = 255, png.AlphaRow(0)[1] = 128;
  // A grey ramp changed as a gamma chunk would change it.
  for (int i = 0; i < 256; ++i) SetPaletteEntry(png, i, RGB(255 - i, 255 - i, 255 - i));
  TBitmap bitmap;
  Background(bitmap, 2, 1, RGB(0, 0, 0));
  bitmap.Canvas().Draw(0, 0, png);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(100, 100, 100));
  const int blended = (200 * 128 + 255) >> 8;
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(blended, blended, blended));
}

TEST(DrawWithAlpha, PartiallyTransparentPaletteCellsAreReadMostSignificantBitsFirst) {
  for (int depth : {1, 4}) {
    const int width = depth == 1 ? 10 : 5;
    TPNGObject png;
    BuildImage(png, static_cast<uint32_t>(width), 1, 3, static_cast<uint8_t>(depth));
    const int entries = 1 << depth;
    for (int i = 0; i < entries; ++i) SetPaletteEntry(png, i, RGB(16 * i, 255 - 16 * i, 3 * i));
    static_cast<TChunkPLTE*>(png.Chunks().ChunkAt(1))->FEntryCount = entries;
    AddTransparency(png, {255, 255, 128}, false);
    // Cells 0, 1, 2, ... (modulo the entries) from the left.
    for (int x = 0; x < width; ++x) {
      const int bit = x * depth;
      png.PixelRow(0)[bit / 8] |= static_cast<uint8_t>((x % entries) << (8 - depth - bit % 8));
    }
    TBitmap bitmap;
    Background(bitmap, width, 1, RGB(0, 0, 0));
    bitmap.Canvas().Draw(0, 0, png);
    for (int x = 0; x < width; ++x) {
      const int k = x % entries;
      const int a = k == 2 ? 128 : 255;
      auto blend = [&](int s) { return (s * a + 255) >> 8; };
      EXPECT_EQ(bitmap.PixelColor(x, 0), RGB(blend(16 * k), blend(255 - 16 * k), blend(3 * k)))
          << "depth " << depth << " column " << x;
    }
  }
}

TEST(DrawWithAlpha, APaletteImageWithoutPaletteChunkFailsAndDrawsNothing) {
  TPNGObject png;
  BuildImage(png, 3, 3, 3, 8);
  delete static_cast<TChunk*>(png.Chunks().RemoveItem(png.Chunks().FirstOfClass<TChunkPLTE>()));
  AddTransparency(png, {128, 128}, false);
  TBitmap bitmap;
  Background(bitmap, 3, 3, RGB(1, 2, 3));
  const int liveBefore = GdiLiveObjectCount();
  try {
    bitmap.Canvas().Draw(0, 0, png);
    ADD_FAILURE() << "no error";
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(), PngText::SNoSuchPaletteEntry);
  }
  EXPECT_EQ(GdiLiveObjectCount(), liveBefore);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.PixelColor(x, y), RGB(1, 2, 3));
}

TEST(DrawWithAlpha, ABufferThatCannotBeMadeFailsAsOutOfResources) {
  TPNGObject png;
  BuildImage(png, 2, 2, 6, 8);
  TBitmap bitmap;
  Background(bitmap, 2, 2, RGB(5, 5, 5));
  const int liveBefore = GdiLiveObjectCount();
  EXPECT_THROW(png.DrawOnCanvas(bitmap.Canvas(), RECT{0, 0, 200000, 200000}), EPNGOutMemory);
  EXPECT_EQ(GdiLiveObjectCount(), liveBefore);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(5, 5, 5));
}

// ---- One transparent colour and plain drawing

TEST(DrawWithTransparentColor, APaletteImageWithOneTransparentEntryShowsTheBackgroundThere) {
  TPNGObject png;
  BuildImage(png, 6, 4, 3, 8);
  SetPaletteEntry(png, 0, RGB(10, 20, 30));
  SetPaletteEntry(png, 1, RGB(200, 30, 90));
  SetPaletteEntry(png, 2, RGB(40, 220, 60));
  static_cast<TChunkPLTE*>(png.Chunks().ChunkAt(1))->FEntryCount = 3;
  AddTransparency(png, {255, 0, 255}, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) png.PixelRow(y)[x] = static_cast<uint8_t>((x + y) % 3);
  ASSERT_EQ(png.TransparencyKind(), TPNGTransparency::trBinary);
  ASSERT_EQ(png.KeyColor(), static_cast<TColor>(RGB(200, 30, 90)));
  const COLORREF shown[3] = {RGB(10, 20, 30), RGB(7, 7, 250), RGB(40, 220, 60)};
  // In the image's size and stretched to twice it.
  for (int scale : {1, 2}) {
    TBitmap bitmap;
    Background(bitmap, 6 * scale + 2, 4 * scale + 2, RGB(7, 7, 250));
    const int liveBefore = GdiLiveObjectCount();
    png.DrawOnCanvas(bitmap.Canvas(), RECT{1, 1, 1 + 6 * scale, 1 + 4 * scale});
    EXPECT_EQ(GdiLiveObjectCount(), liveBefore);
    for (int y = 0; y < 4 * scale + 2; ++y)
      for (int x = 0; x < 6 * scale + 2; ++x) {
        const bool inside = x >= 1 && y >= 1 && x < 1 + 6 * scale && y < 1 + 4 * scale;
        const COLORREF expected = inside ? shown[((x - 1) / scale + (y - 1) / scale) % 3] : RGB(7, 7, 250);
        ASSERT_EQ(bitmap.PixelColor(x, y), expected) << "scale " << scale << " at " << x << "," << y;
      }
  }
}

TEST(DrawWithTransparentColor, ZeroRectanglesDrawNothingAndReversedOnesAreNormalised) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("tbrn2c08.png")));
  ASSERT_EQ(png.TransparencyKind(), TPNGTransparency::trBinary);
  TBitmap plain, reversed;
  Background(plain, 40, 40, RGB(3, 4, 5));
  Background(reversed, 40, 40, RGB(3, 4, 5));
  png.DrawOnCanvas(plain.Canvas(), RECT{4, 4, 4, 36});
  png.DrawOnCanvas(plain.Canvas(), RECT{4, 4, 36, 4});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(plain.PixelColor(x, y), RGB(3, 4, 5));
  png.DrawOnCanvas(plain.Canvas(), RECT{4, 4, 36, 36});
  png.DrawOnCanvas(reversed.Canvas(), RECT{36, 36, 4, 4});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(reversed.PixelColor(x, y), plain.PixelColor(x, y)) << x << "," << y;
}

TEST(DrawOnCanvas, PlainImagesAreDrawnThroughTheColourTable) {
  TPNGObject png;
  BuildImage(png, 4, 1, 3, 4);
  SetPaletteEntry(png, 3, RGB(1, 2, 3));
  SetPaletteEntry(png, 12, RGB(250, 251, 252));
  png.PixelRow(0)[0] = 0x3C, png.PixelRow(0)[1] = 0xC3;
  TBitmap bitmap;
  Background(bitmap, 4, 1, RGB(0, 0, 0));
  bitmap.Canvas().Draw(0, 0, png);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(250, 251, 252));
  EXPECT_EQ(bitmap.PixelColor(2, 0), RGB(250, 251, 252));
  EXPECT_EQ(bitmap.PixelColor(3, 0), RGB(1, 2, 3));
  EXPECT_EQ(SetStretchBltMode(bitmap.Canvas().Handle(), COLORONCOLOR), COLORONCOLOR);
}

TEST(DrawOnCanvas, ExtentsBeyondThirtyTwoBitsDrawNothing) {
  TPNGObject png;
  BuildImage(png, 4, 1, 2, 8);
  TBitmap bitmap;
  Background(bitmap, 4, 4, RGB(7, 8, 9));
  for (const RECT& rect : {RECT{INT32_MIN, 0, INT32_MAX, 4}, RECT{0, INT32_MAX, 4, INT32_MIN}}) {
    png.DrawOnCanvas(bitmap.Canvas(), rect);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(bitmap.PixelColor(x, y), RGB(7, 8, 9));
  }
}

TEST(DrawOnCanvas, EmptyObjectsDrawNothingAndAFirstChunkOfAnotherClassFails) {
  TPNGObject png;
  TBitmap bitmap;
  Background(bitmap, 2, 2, RGB(9, 9, 9));
  png.DrawOnCanvas(bitmap.Canvas(), RECT{0, 0, 2, 2});
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(9, 9, 9));
  png.Chunks().AppendItem(new TChunkIEND(&png));
  EXPECT_THROW(png.DrawOnCanvas(bitmap.Canvas(), RECT{0, 0, 2, 2}), EInvalidCast);
}

// ---- Conversion into bitmaps

TEST(CopyInto, BitmapFormatsFollowDepthColourTypeAndTransparency) {
  struct TCase {
    uint8_t ColorType, BitDepth;
    bool PartialTransparency;
    TPixelFormat Format;
  };
  const TCase cases[] = {
      {6, 8, false, TPixelFormat::pf24bit},  {4, 8, false, TPixelFormat::pf24bit},
      {0, 1, false, TPixelFormat::pf1bit},   {3, 1, false, TPixelFormat::pf1bit},
      {0, 2, false, TPixelFormat::pf4bit},   {3, 4, false, TPixelFormat::pf4bit},
      {3, 8, false, TPixelFormat::pf8bit},   {3, 16, false, TPixelFormat::pf8bit},
      {0, 8, false, TPixelFormat::pf24bit},  {0, 16, false, TPixelFormat::pf24bit},
      {2, 16, false, TPixelFormat::pf24bit}, {3, 1, true, TPixelFormat::pf24bit},
      {3, 8, true, TPixelFormat::pf24bit},
  };
  for (const TCase& c : cases) {
    TPNGObject png;
    BuildImage(png, 3, 2, c.ColorType, c.BitDepth);
    if (c.PartialTransparency) AddTransparency(png, {100, 200}, false);
    EXPECT_EQ(png.BitmapFormatFor(), c.Format) << int(c.ColorType) << "/" << int(c.BitDepth);
    TBitmap bitmap;
    bitmap.CopyFrom(&png);
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
  }
  TPNGObject odd;
  BuildImage(odd, 3, 2, 5, 8);
  try {
    odd.BitmapFormatFor();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassType().Name(), "Exception");
    EXPECT_EQ(e.Message(), "");
  }
}

// A bitmap made from an image shows the colours that drawing it onto white
// shows; indexed bitmaps carry the image's own colour table for that.
TEST(CopyInto, TheBitmapShowsWhatDrawingShowsForEverySuiteImage) {
  for (const std::string& name : ValidSuiteFiles()) {
    TPNGObject png;
    LoadFromBytes(png, FileBytes(PngSuiteFile(name)));
    const int width = png.ImageWidth(), height = png.ImageHeight();
    TBitmap drawn;
    Background(drawn, width, height, RGB(255, 255, 255));
    drawn.Canvas().Draw(0, 0, png);
    TBitmap converted;
    converted.CopyFrom(&png);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) wrong += converted.PixelColor(x, y) != drawn.PixelColor(x, y);
    EXPECT_EQ(wrong, 0) << name << ": " << wrong << " of " << width * height << " pixels differ";
  }
}

// A 2 x 2 checkerboard of two cells; the bitmap keeps its indexed format and
// both colours, and a PNG made from it again (as saving does) shows them too.
TEST(CopyInto, AnIndexedBitmapKeepsTheColoursOfTheImage) {
  struct TCase {
    uint8_t ColorType, BitDepth;
    uint8_t CellA, CellB;  // buffer cells: a 2-bit grey sample s is cell 5 s
    TPixelFormat Format;
  };
  const TCase cases[] = {
      {0, 1, 0, 1, TPixelFormat::pf1bit},   {0, 2, 5, 10, TPixelFormat::pf4bit}, {0, 4, 7, 9, TPixelFormat::pf4bit},
      {3, 1, 0, 1, TPixelFormat::pf1bit},   {3, 2, 1, 2, TPixelFormat::pf4bit},  {3, 4, 3, 12, TPixelFormat::pf4bit},
      {3, 8, 7, 200, TPixelFormat::pf8bit},
  };
  for (const TCase& c : cases) {
    TPNGObject png;
    BuildImage(png, 2, 2, c.ColorType, c.BitDepth);
    const int bits = png.HeaderChunk().BitCount();
    if (c.ColorType == 3) {
      SetPaletteEntry(png, c.CellA, RGB(200, 30, 90));
      SetPaletteEntry(png, c.CellB, RGB(20, 140, 160));
    } else {
      // The grey ramp over every cell value, as image-data reading builds it.
      const int levels = 1 << bits;
      for (int i = 0; i < levels; ++i) {
        const uint8_t g = static_cast<uint8_t>(i * 255 / (levels - 1));
        SetPaletteEntry(png, i, RGB(g, g, g));
      }
    }
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const uint8_t cell = (x + y) % 2 ? c.CellB : c.CellA;
        png.PixelRow(y)[x * bits / 8] |= static_cast<uint8_t>(cell << (8 - bits - x * bits % 8));
      }
    const RGBQUAD* table = png.HeaderChunk().BitmapInfo().bmiColors;
    auto colourOf = [&](uint8_t cell) { return RGB(table[cell].rgbRed, table[cell].rgbGreen, table[cell].rgbBlue); };
    const COLORREF a = colourOf(c.CellA), b = colourOf(c.CellB);
    ASSERT_NE(a, b);
    TBitmap bitmap;
    bitmap.CopyFrom(&png);
    const std::string name = std::to_string(c.ColorType) + "/" + std::to_string(c.BitDepth);
    EXPECT_EQ(bitmap.PixelFormat(), c.Format) << name;
    TPNGObject saved;
    saved.CopyFrom(&bitmap);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const COLORREF expected = (x + y) % 2 ? b : a;
        EXPECT_EQ(bitmap.PixelColor(x, y), expected) << name << " at " << x << "," << y;
        EXPECT_EQ(ColorToRGB(saved.GetPixelColor(x, y)), expected) << name << " at " << x << "," << y;
      }
  }
}

// What the bitmap held shows where the image is transparent, as close as the
// image's colour table has it.
TEST(CopyInto, ABitmapHoldingAnImageShowsItUnderTransparentPixels) {
  TPNGObject png;
  BuildImage(png, 2, 1, 0, 4);
  png.PixelRow(0)[0] = 0x3C;  // grey 3 opaque, grey 12 transparent
  AddTransparency(png, {0, 12}, true);
  ASSERT_EQ(png.TransparencyKind(), TPNGTransparency::trBinary);
  TBitmap bitmap;
  Background(bitmap, 2, 1, RGB(0x21, 0x22, 0x23));
  bitmap.CopyFrom(&png);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0x33, 0x33, 0x33));
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0x22, 0x22, 0x22));
  EXPECT_TRUE(bitmap.Transparent());
}

TEST(CopyInto, AnRgbImageWithKeyColourGivesATransparentBitmap) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("tbrn2c08.png")));
  ASSERT_EQ(png.TransparencyKind(), TPNGTransparency::trBinary);
  TBitmap bitmap;
  bitmap.CopyFrom(&png);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_TRUE(bitmap.Transparent());
  EXPECT_EQ(bitmap.TransparentColor(), png.KeyColor());
}

TEST(CopyInto, AnObjectWithoutHeaderCannotBecomeABitmap) {
  TPNGObject png;
  TBitmap bitmap;
  try {
    bitmap.CopyFrom(&png);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPNGObject to a TBitmap");
  }
  TPNGObject copy;
  BuildImage(png, 2, 2, 0, 8);
  png.CopyInto(copy);
  EXPECT_EQ(copy.ImageWidth(), 2);
  // Neither a PNG object nor a bitmap: the platform's conversion error.
  class TOther : public TPersistent{OSTRANE_CLASS(TOther, TPersistent)} other;
  try {
    png.CopyInto(other);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPNGObject to a TOther");
  }
}

}  // namespace
