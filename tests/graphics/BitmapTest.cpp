// The bitmap graphic: sizing, formats, copying, canvas drawing with and
// without transparency, clipboard data and the release of GDI handles.

#include <gtest/gtest.h>

#include "GraphicsTestUtil.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"

using namespace GraphicsTest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit, TPixelFormat::pfDevice};

void Fill(TBitmap& bitmap, const RECT& rect, TColor color) {
  bitmap.Canvas().Brush().SetColor(color);
  bitmap.Canvas().FillRect(rect);
}

// A graphic of its own kind: a red square with a blue top-left pixel.
class TSquareGraphic : public TGraphic {
  OSTRANE_CLASS(TSquareGraphic, TGraphic)
 public:
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override {
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(rect);
    canvas.Brush().SetColor(clBlue);
    canvas.FillRect(RECT{rect.left, rect.top, rect.left + 1, rect.top + 1});
  }
  bool IsEmpty() const override { return false; }
  int ImageWidth() const override { return 5; }
  int ImageHeight() const override { return 4; }
  void SetImageWidth(int) override {}
  void SetImageHeight(int) override {}
  void ReadFromStream(TStream&) override {}
  void WriteToStream(TStream&) override {}
};

TEST(Bitmap, NewBitmapIsEmptyWithoutHandle) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_FALSE(bitmap.HandleAllocated());
  EXPECT_FALSE(bitmap.Handle());
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(bitmap.BitsPerPixel(), 32);
  bitmap.SetHeight(5);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.Height(), 5);
  bitmap.SetWidth(3);
  EXPECT_FALSE(bitmap.Empty());
  EXPECT_TRUE(bitmap.Handle());
}

TEST(Bitmap, SizingFillsNewAreaWhiteAndKeepsTheRest) {
  for (TPixelFormat format : kAllFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.PixelColor(x, y), kWhite);
    Fill(bitmap, RECT{0, 0, 3, 2}, clBlack);
    bitmap.SetSize(11, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 11; ++x)
        EXPECT_EQ(bitmap.PixelColor(x, y), x < 3 && y < 2 ? RGB(0, 0, 0) : kWhite) << x << "," << y;
    bitmap.SetSize(2, 1);
    EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0, 0, 0));
    bitmap.SetWidth(0);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), format);
  }
}

TEST(Bitmap, FillRectExcludesRightAndBottomEdges) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(4, 4);
  Fill(bitmap, RECT{1, 1, 3, 3}, clBtnFace);
  EXPECT_EQ(bitmap.PixelColor(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(bitmap.PixelColor(2, 2), ColorToRGB(clBtnFace));
  EXPECT_EQ(bitmap.PixelColor(3, 3), kWhite);
  EXPECT_EQ(bitmap.PixelColor(0, 0), kWhite);
}

TEST(Bitmap, PixelFormatConversionMapsToTheNearestColour) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(3, 1);
  Fill(bitmap, RECT{0, 0, 1, 1}, clRed);
  Fill(bitmap, RECT{1, 0, 2, 1}, static_cast<TColor>(RGB(40, 40, 40)));
  bitmap.SetPixelFormat(TPixelFormat::pf4bit);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(2, 0), kWhite);
  bitmap.SetPixelFormat(TPixelFormat::pf1bit);
  EXPECT_TRUE(bitmap.Monochrome());
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(bitmap.PixelColor(2, 0), kWhite);
  bitmap.SetPixelFormat(TPixelFormat::pf16bit);
  EXPECT_EQ(bitmap.PixelColor(2, 0), kWhite);
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST(Bitmap, ScanLineRowsAreTopDownAndChecked) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(5, 3);
  EXPECT_EQ(bitmap.RowBytes(), 16);
  auto* top = static_cast<uint8_t*>(bitmap.ScanLine(0));
  top[0] = 0, top[1] = 0, top[2] = 0x80;  // blue, green, red
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0x80, 0, 0));
  EXPECT_EQ(top, bitmap.DibBits() + 2 * 16);  // bottom-up section
  EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, CopyFromMakesAnIndependentCopy) {
  TBitmap source;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  source.SetSize(4, 3);
  Fill(source, RECT{0, 0, 2, 2}, clGreen);
  source.SetTransparentColor(clGreen);
  source.SetTransparent(true);
  TBitmap copy;
  copy.CopyFrom(&source);
  Fill(source, RECT{0, 0, 4, 3}, clBlack);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.PixelColor(1, 1), RGB(0, 0x80, 0));
  EXPECT_EQ(copy.PixelColor(3, 2), kWhite);
  EXPECT_TRUE(copy.Transparent());
  EXPECT_EQ(copy.TransparentColor(), clGreen);
  EXPECT_NE(copy.Handle(), source.Handle());

  copy.CopyFrom(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST(Bitmap, CopyFromAnotherGraphicDrawsItOverWhite) {
  TBitmap bitmap;
  bitmap.SetSize(20, 20);
  TSquareGraphic square;
  bitmap.CopyFrom(&square);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(bitmap.PixelColor(4, 3), RGB(255, 0, 0));
}

TEST(Bitmap, CopyFromSomethingElseIsAConversionError) {
  TBitmap bitmap;
  TPersistent other;
  try {
    bitmap.CopyFrom(&other);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TBitmap");
  }
  TSquareGraphic square;
  try {
    square.CopyFrom(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TSquareGraphic");
  }
  try {
    square.CopyFrom(&bitmap);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TBitmap to a TSquareGraphic");
  }
}

TEST(Bitmap, TransparentColourDefaultsToTheBottomLeftPixel) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(3, 3);
  Fill(bitmap, RECT{0, 2, 1, 3}, clMaroon);
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), clMaroon);
  bitmap.SetTransparentColor(clBtnFace);
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmFixed);
  EXPECT_EQ(bitmap.TransparentColor(), clBtnFace);
}

TEST(Bitmap, DrawCopiesAndStretches) {
  TBitmap source;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  source.SetSize(2, 1);
  Fill(source, RECT{0, 0, 1, 1}, clRed);
  TBitmap dest;
  dest.SetSize(6, 3);
  dest.Canvas().StretchDraw(RECT{0, 0, 4, 2}, source);
  EXPECT_EQ(dest.PixelColor(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(dest.PixelColor(2, 0), kWhite);
  EXPECT_EQ(dest.PixelColor(3, 1), kWhite);
  EXPECT_EQ(dest.PixelColor(4, 0), kWhite);
  dest.Canvas().Draw(5, 2, source);
  EXPECT_EQ(dest.PixelColor(5, 2), RGB(255, 0, 0));
}

TEST(Bitmap, TransparentDrawKeepsTheBackgroundUnderTheKeyColour) {
  for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf24bit, TPixelFormat::pfDevice}) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap source;
    source.SetPixelFormat(format);
    source.SetSize(3, 2);
    Fill(source, RECT{0, 0, 3, 2}, clLime);  // key: bottom-left pixel
    Fill(source, RECT{1, 0, 2, 1}, clBlue);
    source.SetTransparent(true);
    TBitmap dest;
    dest.SetPixelFormat(TPixelFormat::pf24bit);
    dest.SetSize(6, 4);
    Fill(dest, RECT{0, 0, 6, 4}, clMaroon);
    dest.Canvas().StretchDraw(RECT{0, 0, 6, 4}, source);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(dest.PixelColor(x, y), (x / 2 == 1 && y / 2 == 0) ? RGB(0, 0, 255) : RGB(0x80, 0, 0))
            << x << "," << y;
  }
}

// Monochrome images hold black and white only: either may be the key.
TEST(Bitmap, TransparentDrawOfAMonochromeImageHidesTheKeyColour) {
  for (TColor key : {clBlack, clWhite}) {
    SCOPED_TRACE(key == clBlack ? "black key" : "white key");
    TColor other = key == clBlack ? clWhite : clBlack;
    TBitmap source;
    source.SetPixelFormat(TPixelFormat::pf1bit);
    source.SetSize(2, 1);
    Fill(source, RECT{0, 0, 1, 1}, key);  // the bottom-left pixel
    Fill(source, RECT{1, 0, 2, 1}, other);
    source.SetTransparent(true);
    TBitmap dest;
    dest.SetPixelFormat(TPixelFormat::pf24bit);
    dest.SetSize(2, 1);
    Fill(dest, RECT{0, 0, 2, 1}, clMaroon);
    dest.Canvas().Draw(0, 0, source);
    EXPECT_EQ(dest.PixelColor(0, 0), RGB(0x80, 0, 0));
    EXPECT_EQ(dest.PixelColor(1, 0), ColorToRGB(other));
  }
}

TEST(Bitmap, ClipboardRoundTripHandsOverANewHandle) {
  for (TPixelFormat format : kAllFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    int before = GdiLiveObjectCount();
    {
      TBitmap source;
      source.SetPixelFormat(format);
      source.SetSize(7, 3);
      Fill(source, RECT{1, 1, 4, 3}, clRed);
      TClipboardFormat clipFormat = 0;
      THandle data = 0;
      HPALETTE palette;
      source.WriteClipboardData(clipFormat, data, palette);
      EXPECT_EQ(clipFormat, CF_BITMAP);
      ASSERT_NE(data, 0u);
      EXPECT_NE(HBITMAP(data), source.Handle());

      TBitmap copy;
      copy.ReadClipboardData(CF_BITMAP, data, palette);
      EXPECT_EQ(copy.PixelFormat(), format == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : format);
      EXPECT_EQ(CountDifferences(BitmapPixels(copy), BitmapPixels(source), 8), 0);
      EXPECT_TRUE(DeleteObject(HBITMAP(data)));
    }
    EXPECT_EQ(GdiLiveObjectCount(), before);
  }
}

TEST(Bitmap, ClipboardDataMayBeADeviceBitmap) {
  HDC screen = CreateCompatibleDC(HDC{});
  HBITMAP device = CreateCompatibleBitmap(screen, 3, 2);  // monochrome, like the context's own
  ASSERT_TRUE(device);
  HGDIOBJ old = SelectObject(screen, device);
  RECT right{1, 0, 3, 2};
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(screen, &right, brush);
  SelectObject(screen, old);
  TBitmap bitmap;
  bitmap.ReadClipboardData(CF_BITMAP, device.Value, HPALETTE{});
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(bitmap.PixelColor(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(bitmap.PixelColor(0, 1), RGB(0, 0, 0));
  EXPECT_THROW(bitmap.ReadClipboardData(CF_DIB, device.Value, HPALETTE{}), EInvalidGraphic);
  DeleteObject(brush);
  DeleteObject(device);
  DeleteDC(screen);
}

TEST(Bitmap, HandlesAreReleased) {
  int before = GdiLiveObjectCount();
  {
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetSize(10, 10);
    Fill(bitmap, RECT{0, 0, 5, 5}, clNavy);
    bitmap.CurrentPalette();
    bitmap.SetSize(20, 5);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetTransparent(true);
    TBitmap dest;
    dest.SetSize(30, 30);
    dest.Canvas().StretchDraw(RECT{0, 0, 30, 30}, bitmap);
    bitmap.SetSize(0, 0);
    dest.SetSize(2, 2);
    dest.SetHandle(HBITMAP{});
    EXPECT_TRUE(dest.Empty());
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(Bitmap, SetHandleTakesTheImageOver) {
  int before = GdiLiveObjectCount();
  // A 4 x 2 section, rows top-down, whose first pixel is blue.
  BITMAPINFO info{};
  info.bmiHeader = {40, 4, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP handle = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_TRUE(handle && bits);
  static_cast<uint8_t*>(bits)[0] = 255;
  TBitmap bitmap;
  bitmap.SetHandle(handle);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(0, 0, 255));
  EXPECT_LE(GdiLiveObjectCount(), before + 1);  // at most the new bitmap's context
}

TEST(Bitmap, PaletteFollowsTheColourTable) {
  int before = GdiLiveObjectCount();
  {
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_FALSE(bitmap.Palette());
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    bitmap.SetSize(2, 1);
    Fill(bitmap, RECT{0, 0, 1, 1}, clBlack);
    HPALETTE current = bitmap.Palette();
    ASSERT_TRUE(current);
    PALETTEENTRY entries[2];
    ASSERT_EQ(GetPaletteEntries(current, 0, 2, entries), 2u);
    EXPECT_EQ(entries[1].peGreen, 255);

    LOGPALETTE logical;
    logical.palNumEntries = 2;
    logical.palPalEntry[0] = PALETTEENTRY{255, 0, 0, 0};
    logical.palPalEntry[1] = PALETTEENTRY{0, 0, 255, 0};
    bitmap.SetPalette(CreatePalette(&logical));  // the bitmap owns it now
    EXPECT_EQ(bitmap.PixelColor(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bitmap.PixelColor(1, 0), RGB(0, 0, 255));
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(Colors, SystemColoursBecomeTheClassicScheme) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
}

}  // namespace
