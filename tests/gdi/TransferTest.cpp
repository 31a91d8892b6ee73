#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "GdiTestHelpers.h"

namespace {

using TransferTest = TGdiLeakCheck;

void Paint(HDC dc, int x, int y, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT rect{x, y, x + 1, y + 1};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The pixel of any bitmap, read through GetDIBits as 32-bit colour.
COLORREF Read(HBITMAP bitmap, int x, int y) {
  BITMAP description;
  GetObjectA(bitmap, sizeof(description), &description);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = description.bmWidth;
  info.bmiHeader.biHeight = -description.bmHeight;
  info.bmiHeader.biBitCount = 32;
  std::vector<uint8_t> pixels(static_cast<size_t>(description.bmWidth) * description.bmHeight * 4);
  EXPECT_EQ(GetDIBits(HDC{}, bitmap, 0, description.bmHeight, pixels.data(), &info, DIB_RGB_COLORS),
            description.bmHeight);
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * description.bmWidth + x) * 4];
  return RGB(p[2], p[1], p[0]);
}

// A monochrome device bitmap in its own context.
struct TMonoBitmap {
  HDC Dc = CreateCompatibleDC(HDC{});
  HBITMAP Bitmap;
  HGDIOBJ Previous;
  TMonoBitmap(int width, int height) : Bitmap(CreateBitmap(width, height, 1, 1, nullptr)) {
    Previous = SelectObject(Dc, Bitmap);
  }
  ~TMonoBitmap() {
    SelectObject(Dc, Previous);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  void Set(int x, int y, bool bit) { Paint(Dc, x, y, bit ? RGB(255, 255, 255) : RGB(0, 0, 0)); }
  bool Get(int x, int y) { return Read(Bitmap, x, y) == RGB(255, 255, 255); }
};

// ---- Raster operations

struct TRopCase {
  const char* Name;
  DWORD Rop;
  std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> Expected;
};

const TRopCase RopCases[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
    {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"DSTINVERT", 0x00550009, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"MERGEPAINT", 0x00BB0226, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
    {"PATINVERT", 0x005A0049, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"MERGECOPY", 0x00C000CA, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
};

TEST_F(TransferTest, EveryRasterOperationOnEveryBitCombinationInMonochrome) {
  const bool source[4] = {false, false, true, true}, dest[4] = {false, true, false, true};
  for (const TRopCase& c : RopCases) {
    for (bool pattern : {false, true}) {
      TMonoBitmap from(4, 1), to(4, 1);
      for (int x = 0; x < 4; ++x) from.Set(x, 0, source[x]), to.Set(x, 0, dest[x]);
      HBRUSH brush = CreateSolidBrush(pattern ? RGB(255, 255, 255) : RGB(0, 0, 0));
      HGDIOBJ oldBrush = SelectObject(to.Dc, brush);
      ASSERT_TRUE(BitBlt(to.Dc, 0, 0, 4, 1, from.Dc, 0, 0, c.Rop)) << c.Name;
      SelectObject(to.Dc, oldBrush);
      DeleteObject(brush);
      for (int x = 0; x < 4; ++x) {
        bool expected = c.Expected(pattern, source[x], dest[x]) & 1;
        EXPECT_EQ(to.Get(x, 0), expected) << c.Name << " P=" << pattern << " S=" << source[x] << " D=" << dest[x];
      }
    }
  }
}

// Colour pixels: with channels of 0 and 255 every depth holds the results
// exactly; the last pixel mixes bits within each channel (24 and 32 bits).
const COLORREF SourceColors[] = {RGB(0, 0, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0),
                                 RGB(0xF0, 0x3C, 0x55)};
const COLORREF DestColors[] = {RGB(0, 255, 0), RGB(255, 255, 255), RGB(0, 0, 255), RGB(255, 0, 0),
                               RGB(0xCC, 0xAA, 0x0F)};

COLORREF PerChannel(const TRopCase& c, COLORREF p, COLORREF s, COLORREF d) {
  auto channel = [&](int shift) { return (c.Expected(p >> shift, s >> shift, d >> shift) & 0xFF) << shift; };
  return channel(0) | channel(8) | channel(16);
}

TEST_F(TransferTest, EveryRasterOperationOnColourPixelsOfEachDepth) {
  // 8 bits: the cube's corners in a scrambled order, so that operating on
  // the indices instead of the colours shows.
  std::vector<RGBQUAD> corners = {{255, 255, 255, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {255, 0, 0, 0},
                                  {0, 0, 0, 0},       {255, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 255, 0}};
  for (int bits : {8, 16, 24, 32}) {
    int pixels = bits >= 24 ? 5 : 4;
    std::vector<RGBQUAD> table = bits == 8 ? corners : std::vector<RGBQUAD>{};
    for (const TRopCase& c : RopCases) {
      for (COLORREF pattern : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 255)}) {
        TTestSection from(pixels, 1, bits, table), to(pixels, 1, bits, table);
        for (int x = 0; x < pixels; ++x) Paint(from.Dc, x, 0, SourceColors[x]), Paint(to.Dc, x, 0, DestColors[x]);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ oldBrush = SelectObject(to.Dc, brush);
        ASSERT_TRUE(BitBlt(to.Dc, 0, 0, pixels, 1, from.Dc, 0, 0, c.Rop)) << c.Name;
        SelectObject(to.Dc, oldBrush);
        DeleteObject(brush);
        for (int x = 0; x < pixels; ++x) {
          EXPECT_EQ(Read(to.Bitmap, x, 0), PerChannel(c, pattern, SourceColors[x], DestColors[x]))
              << c.Name << " at " << bits << " bits, pixel " << x;
        }
      }
    }
  }
}

// ---- Monochrome conversions

TEST_F(TransferTest, ColourToMonoSetsPixelsOfTheSourceBackgroundColour) {
  const COLORREF key = RGB(10, 200, 30);
  const COLORREF colors[] = {key, RGB(255, 255, 255), key, RGB(0, 0, 0), RGB(11, 200, 30)};
  const bool expected[] = {true, false, true, false, false};
  TTestSection source(5, 1, 24);
  for (int x = 0; x < 5; ++x) source.SetPixel(x, 0, colors[x]);
  SetBkColor(source.Dc, key);
  TMonoBitmap mask(5, 1);
  SetBkColor(mask.Dc, RGB(0, 0, 0));  // the destination's colours play no part
  SetTextColor(mask.Dc, key);
  ASSERT_TRUE(BitBlt(mask.Dc, 0, 0, 5, 1, source.Dc, 0, 0, SRCCOPY));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(mask.Get(x, 0), expected[x]) << x;
  // A palette source compares the colours its indices stand for.
  TTestSection indexed(2, 1, 8, {{30, 200, 10, 0}, {0, 0, 0, 0}});
  static_cast<uint8_t*>(indexed.Bits)[1] = 1;
  SetBkColor(indexed.Dc, key);
  ASSERT_TRUE(BitBlt(mask.Dc, 0, 0, 2, 1, indexed.Dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(mask.Get(0, 0));
  EXPECT_FALSE(mask.Get(1, 0));
}

// A background colour the source cannot hold exactly matches the pixels
// that colour became when it was stored.
TEST_F(TransferTest, ColourToMonoComparesInTheSourceFormat) {
  const COLORREF face = RGB(212, 208, 200);
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 255, 255, 0}, {200, 200, 200, 0}};
  for (int depth : {16, 8, 4}) {
    TTestSection source(2, 1, depth, depth == 16 ? std::vector<RGBQUAD>{} : table);
    // Stored through the context, as drawing stores it.
    HBRUSH brush = CreateSolidBrush(face);
    RECT first{0, 0, 1, 1};
    FillRect(source.Dc, &first, brush);
    DeleteObject(brush);
    SetBkColor(source.Dc, face);
    TMonoBitmap mask(2, 1);
    ASSERT_TRUE(BitBlt(mask.Dc, 0, 0, 2, 1, source.Dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(mask.Get(0, 0)) << depth << " bits";
    EXPECT_FALSE(mask.Get(1, 0)) << depth << " bits";
  }
}

TEST_F(TransferTest, MonoToColourUsesTheDestinationColours) {
  const bool bits[] = {true, false, true, true, false};
  TMonoBitmap source(5, 1);
  for (int x = 0; x < 5; ++x) source.Set(x, 0, bits[x]);
  SetBkColor(source.Dc, RGB(1, 2, 3));  // the source's colours play no part
  SetTextColor(source.Dc, RGB(4, 5, 6));
  for (int depth : {24, 32, 16}) {
    TTestSection dest(5, 1, depth);
    SetBkColor(dest.Dc, RGB(255, 0, 0));
    SetTextColor(dest.Dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 5, 1, source.Dc, 0, 0, SRCCOPY));
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(Read(dest.Bitmap, x, 0), bits[x] ? RGB(255, 0, 0) : RGB(0, 0, 255)) << depth << " bits, " << x;
    }
  }
  // The operation works on the converted colours: SRCAND with a white/black
  // mask keeps or blackens the destination.
  TTestSection dest(5, 1, 24);
  for (int x = 0; x < 5; ++x) dest.SetPixel(x, 0, RGB(100, 150, 200));
  ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 5, 1, source.Dc, 0, 0, SRCAND));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(dest.Pixel(x, 0), bits[x] ? RGB(100, 150, 200) : RGB(0, 0, 0)) << x;
}

TEST_F(TransferTest, OneBitImagesWithOtherColoursAreColourImages) {
  TTestSection twoColours(2, 1, 1, {{0, 0, 255, 0}, {255, 0, 0, 0}});
  static_cast<uint8_t*>(twoColours.Bits)[0] = 0x40;  // pixel 1 set
  TTestSection dest(2, 1, 24);
  SetBkColor(dest.Dc, RGB(0, 255, 0));
  ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 2, 1, twoColours.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dest.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(dest.Pixel(1, 0), RGB(0, 0, 255));
  // A device-independent source is drawn through its table, black and white
  // included, whatever the context's colours.
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biBitCount = 1;
  info.bmiColors[1] = {255, 255, 255, 0};
  const uint8_t row[4] = {0x40, 0, 0, 0};
  SetTextColor(dest.Dc, RGB(0, 0, 255));
  ASSERT_NE(StretchDIBits(dest.Dc, 0, 0, 2, 1, 0, 0, 2, 1, row, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(dest.Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dest.Pixel(1, 0), RGB(255, 255, 255));
}

TEST_F(TransferTest, TransparentColourDrawingThroughMasks) {
  // The mask sequence a transparent-colour draw uses: the key colour's
  // pixels show the destination, the others the image.
  const COLORREF key = RGB(0, 255, 0);
  TTestSection image(3, 1, 24);
  image.SetPixel(0, 0, key), image.SetPixel(1, 0, RGB(200, 0, 0)), image.SetPixel(2, 0, key);
  TTestSection dest(6, 1, 24);
  for (int x = 0; x < 6; ++x) dest.SetPixel(x, 0, RGB(0, 0, 50 + x));
  TMonoBitmap mask(6, 1), inverse(6, 1);
  HDC composite = CreateCompatibleDC(dest.Dc);
  HBITMAP compositeBitmap = CreateCompatibleBitmap(dest.Dc, 6, 1);
  HGDIOBJ oldComposite = SelectObject(composite, compositeBitmap);
  COLORREF oldBk = SetBkColor(image.Dc, key);
  ASSERT_TRUE(StretchBlt(mask.Dc, 0, 0, 6, 1, image.Dc, 0, 0, 3, 1, SRCCOPY));
  SetBkColor(image.Dc, oldBk);
  ASSERT_TRUE(BitBlt(inverse.Dc, 0, 0, 6, 1, mask.Dc, 0, 0, NOTSRCCOPY));
  ASSERT_TRUE(BitBlt(composite, 0, 0, 6, 1, dest.Dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(composite, 0, 0, 6, 1, mask.Dc, 0, 0, SRCAND));
  ASSERT_TRUE(StretchBlt(image.Dc, 0, 0, 3, 1, inverse.Dc, 0, 0, 6, 1, SRCAND));
  ASSERT_TRUE(StretchBlt(composite, 0, 0, 6, 1, image.Dc, 0, 0, 3, 1, SRCPAINT));
  ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 6, 1, composite, 0, 0, SRCCOPY));
  const COLORREF expected[6] = {RGB(0, 0, 50),  RGB(0, 0, 51), RGB(200, 0, 0),
                                RGB(200, 0, 0), RGB(0, 0, 54), RGB(0, 0, 55)};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(dest.Pixel(x, 0), expected[x]) << x;
  SelectObject(composite, oldComposite);
  DeleteObject(compositeBitmap);
  DeleteDC(composite);
}

// ---- Stretching

struct TStretchCase {
  int Source, Dest;
  std::vector<int> Taken;
};

const TStretchCase StretchCases[] = {
    {2, 3, {0, 0, 1}}, {4, 2, {0, 2}},       {2, 4, {0, 0, 1, 1}}, {1, 3, {0, 0, 0}}, {3, 7, {0, 0, 0, 1, 1, 2, 2}},
    {5, 3, {0, 1, 3}}, {4, 4, {0, 1, 2, 3}}, {7, 2, {0, 3}},
};

COLORREF ColumnColor(int i) { return RGB(10 + 20 * i, 0, 0); }

TEST_F(TransferTest, NearestPixelStretchTakesFloorOfIndexTimesRatio) {
  for (const TStretchCase& c : StretchCases) {
    for (bool vertical : {false, true}) {
      TTestSection source(vertical ? 1 : c.Source, vertical ? c.Source : 1, 24);
      for (int i = 0; i < c.Source; ++i) source.SetPixel(vertical ? 0 : i, vertical ? i : 0, ColumnColor(i));
      TTestSection dest(vertical ? 1 : c.Dest, vertical ? c.Dest : 1, 24);
      SetStretchBltMode(dest.Dc, COLORONCOLOR);
      if (vertical) {
        ASSERT_TRUE(StretchBlt(dest.Dc, 0, 0, 1, c.Dest, source.Dc, 0, 0, 1, c.Source, SRCCOPY));
      } else {
        ASSERT_TRUE(StretchBlt(dest.Dc, 0, 0, c.Dest, 1, source.Dc, 0, 0, c.Source, 1, SRCCOPY));
      }
      for (int i = 0; i < c.Dest; ++i) {
        EXPECT_EQ(dest.Pixel(vertical ? 0 : i, vertical ? i : 0), ColumnColor(c.Taken[i]))
            << c.Source << " drawn " << c.Dest << (vertical ? " high" : " wide") << ", pixel " << i;
      }
      // The same through StretchDIBits from the section's own bits.
      TTestSection again(vertical ? 1 : c.Dest, vertical ? c.Dest : 1, 24);
      int w = vertical ? 1 : c.Source, h = vertical ? c.Source : 1;
      ASSERT_NE(StretchDIBits(again.Dc, 0, 0, vertical ? 1 : c.Dest, vertical ? c.Dest : 1, 0, 0, w, h, source.Bits,
                              &source.Info, DIB_RGB_COLORS, SRCCOPY),
                0);
      for (int i = 0; i < c.Dest; ++i) {
        EXPECT_EQ(again.Pixel(vertical ? 0 : i, vertical ? i : 0), ColumnColor(c.Taken[i]))
            << "StretchDIBits " << c.Source << " drawn " << c.Dest << (vertical ? " high" : " wide");
      }
    }
  }
}

TEST_F(TransferTest, NegativeExtentsMirror) {
  TTestSection source(4, 2, 24);
  for (int x = 0; x < 4; ++x) source.SetPixel(x, 0, ColumnColor(x)), source.SetPixel(x, 1, ColumnColor(x + 4));
  struct TCase {
    const char* What;
    int X, Y, W, H, SrcX, SrcY, SrcW, SrcH;
    int Expected[2][4];  // colour indices of the destination's two rows
  } cases[] = {
      {"destination mirrored", 4, 0, -4, 2, 0, 0, 4, 2, {{3, 2, 1, 0}, {7, 6, 5, 4}}},
      {"source mirrored", 0, 0, 4, 2, 4, 0, -4, 2, {{3, 2, 1, 0}, {7, 6, 5, 4}}},
      {"both mirrored", 4, 0, -4, 2, 4, 0, -4, 2, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
      {"upside down", 0, 2, 4, -2, 0, 0, 4, 2, {{4, 5, 6, 7}, {0, 1, 2, 3}}},
      {"mirrored while stretched", 4, 0, -4, 2, 0, 0, 2, 2, {{1, 1, 0, 0}, {5, 5, 4, 4}}},
  };
  for (const TCase& c : cases) {
    TTestSection dest(4, 2, 24);
    ASSERT_TRUE(StretchBlt(dest.Dc, c.X, c.Y, c.W, c.H, source.Dc, c.SrcX, c.SrcY, c.SrcW, c.SrcH, SRCCOPY)) << c.What;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.Pixel(x, y), ColumnColor(c.Expected[y][x])) << c.What << " " << x;
  }
}

TEST_F(TransferTest, StretchDIBitsMeasuresBottomUpSourceRowsFromTheBottom) {
  for (bool topDown : {false, true}) {
    TTestSection source(1, 4, 24, {}, topDown);
    for (int y = 0; y < 4; ++y) source.SetPixel(0, y, ColumnColor(y));
    TTestSection dest(1, 2, 24);
    ASSERT_NE(StretchDIBits(dest.Dc, 0, 0, 1, 2, 0, 0, 1, 2, source.Bits, &source.Info, DIB_RGB_COLORS, SRCCOPY), 0);
    // Bottom-up: rows 0 and 1 from the bottom are image rows 2 and 3.
    EXPECT_EQ(dest.Pixel(0, 0), ColumnColor(topDown ? 0 : 2)) << topDown;
    EXPECT_EQ(dest.Pixel(0, 1), ColumnColor(topDown ? 1 : 3)) << topDown;
  }
}

// ---- Clipping, overlap, formats

TEST_F(TransferTest, TransfersAreClippedToBothSurfaces) {
  struct TCase {
    int X, Y, SrcX, SrcY;
  } cases[] = {{-2, -2, 0, 0}, {3, 3, 0, 0},  {0, 0, -1, -1}, {1, 0, 2, 3}, {-3, 2, 3, -1},
               {0, 1, 0, 0},   {0, -2, 0, 0}, {0, 0, 0, 2},   {0, 0, 0, 0}};
  for (bool topDown : {false, true}) {
    TTestSection source(4, 4, 24, {}, topDown);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) source.SetPixel(x, y, RGB(x * 10 + 1, y * 10 + 1, 0));
    for (const TCase& c : cases) {
      TTestSection dest(4, 4, 24, {}, topDown);
      ASSERT_TRUE(BitBlt(dest.Dc, c.X, c.Y, 4, 4, source.Dc, c.SrcX, c.SrcY, SRCCOPY));
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          int sx = x - c.X + c.SrcX, sy = y - c.Y + c.SrcY;
          bool inside =
              x - c.X >= 0 && x - c.X < 4 && y - c.Y >= 0 && y - c.Y < 4 && sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
          EXPECT_EQ(dest.Pixel(x, y), inside ? source.Pixel(sx, sy) : RGB(0, 0, 0))
              << "blit at " << c.X << "," << c.Y << " from " << c.SrcX << "," << c.SrcY << ": " << x << "," << y
              << (topDown ? " top-down" : " bottom-up");
        }
      }
    }
  }
}

TEST_F(TransferTest, HostileGeometryChangesNothingOutsideTheSurfaces) {
  TTestSection source(4, 4, 24), dest(4, 4, 24);
  source.SetPixel(0, 0, RGB(1, 2, 3));
  const int big = INT_MAX, small = INT_MIN;
  const int cases[][8] = {{big, big, big, big, 0, 0, 4, 4},
                          {small, small, big, big, 0, 0, big, big},
                          {0, 0, small, small, 0, 0, 4, 4},
                          {0, 0, 4, 4, big, big, small, small},
                          {big - 1, 0, big, 1, small, 0, big, 1},
                          {0, 0, 0, 0, 0, 0, 4, 4},
                          {0, 0, 4, 4, 0, 0, 0, 4},
                          {small, 0, big, 4, 0, 0, 1, 1}};
  for (const auto& c : cases) {
    StretchBlt(dest.Dc, c[0], c[1], c[2], c[3], source.Dc, c[4], c[5], c[6], c[7], SRCCOPY);
    StretchDIBits(dest.Dc, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], source.Bits, &source.Info, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  // Drawn somewhere or not at all, but only with source pixels.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(dest.Pixel(x, y) == RGB(0, 0, 0) || dest.Pixel(x, y) == RGB(1, 2, 3));
}

TEST_F(TransferTest, BadHandlesAndMissingSourcesFail) {
  TTestSection dest(2, 2, 24);
  HDC stale = CreateCompatibleDC(HDC{});
  DeleteDC(stale);
  EXPECT_FALSE(BitBlt(HDC{}, 0, 0, 2, 2, dest.Dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(stale, 0, 0, 2, 2, dest.Dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dest.Dc, 0, 0, 2, 2, stale, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dest.Dc, 0, 0, 2, 2, HDC{}, 0, 0, SRCAND));
  EXPECT_TRUE(BitBlt(dest.Dc, 0, 0, 2, 2, HDC{}, 0, 0, WHITENESS)) << "no source needed";
  EXPECT_EQ(dest.Pixel(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(StretchDIBits(dest.Dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &dest.Info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dest.Dc, 0, 0, 2, 2, 0, 0, 2, 2, dest.Bits, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(stale, 0, 0, 2, 2, 0, 0, 2, 2, dest.Bits, &dest.Info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(TransferTest, OverlappingTransferWithinOneSurfaceReadsTheOldPixels) {
  TTestSection section(4, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) section.SetPixel(x, y, RGB(x + 1, y + 1, 0));
  ASSERT_TRUE(BitBlt(section.Dc, 1, 1, 3, 3, section.Dc, 0, 0, SRCCOPY));
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) EXPECT_EQ(section.Pixel(x, y), RGB(x, y, 0)) << x << "," << y;
  EXPECT_EQ(section.Pixel(0, 0), RGB(1, 1, 0));
  // Packed pixels take the same care.
  TMonoBitmap mono(9, 1);
  const bool bits[9] = {true, false, false, true, true, false, true, false, true};
  for (int x = 0; x < 9; ++x) mono.Set(x, 0, bits[x]);
  ASSERT_TRUE(BitBlt(mono.Dc, 1, 0, 8, 1, mono.Dc, 0, 0, SRCCOPY));
  for (int x = 1; x < 9; ++x) EXPECT_EQ(mono.Get(x, 0), bits[x - 1]) << x;
}

TEST_F(TransferTest, ConversionsBetweenFormatsMapColours) {
  TTestSection indexed(3, 1, 8, {{0, 0, 0, 0}, {0, 0, 200, 0}, {200, 0, 0, 0}});
  uint8_t* pixels = static_cast<uint8_t*>(indexed.Bits);
  pixels[0] = 2, pixels[1] = 1, pixels[2] = 0;
  TTestSection rgb(3, 1, 24);
  ASSERT_TRUE(BitBlt(rgb.Dc, 0, 0, 3, 1, indexed.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(rgb.Pixel(0, 0), RGB(0, 0, 200));
  EXPECT_EQ(rgb.Pixel(1, 0), RGB(200, 0, 0));
  // Back into the palette image: each colour to its nearest entry.
  rgb.SetPixel(0, 0, RGB(190, 10, 0));
  rgb.SetPixel(1, 0, RGB(20, 20, 20));
  rgb.SetPixel(2, 0, RGB(0, 30, 150));
  ASSERT_TRUE(BitBlt(indexed.Dc, 0, 0, 3, 1, rgb.Dc, 0, 0, SRCCOPY));
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[1], 0);
  EXPECT_EQ(pixels[2], 2);
}

// ---- Window contexts

class TFakeSurface : public TDeviceSurface {
 public:
  explicit TFakeSurface(bool* destroyed) : FDestroyed(destroyed) {}
  ~TFakeSurface() override { *FDestroyed = true; }
  int Width() const override { return 5; }
  int Height() const override { return 4; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override {
    Calls.push_back({x, y, width, height});
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        uint8_t* p = bgrx + row * stride + col * 4;
        p[0] = 0, p[1] = static_cast<uint8_t>(y + row), p[2] = static_cast<uint8_t>(x + col), p[3] = 0;
      }
    }
  }
  std::vector<RECT> Calls;

 private:
  bool* FDestroyed;
};

TEST_F(TransferTest, WindowContextsAreReadThroughTheirSurface) {
  bool destroyed = false;
  auto owned = std::make_unique<TFakeSurface>(&destroyed);
  TFakeSurface* surface = owned.get();
  HDC window = CreateSurfaceDC(std::move(owned));
  ASSERT_TRUE(window);
  EXPECT_EQ(GetDeviceBitsPerPixel(window), 32);
  TTestSection dest(3, 2, 24);
  ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 3, 2, window, 1, 2, SRCCOPY));
  ASSERT_EQ(surface->Calls.size(), 1u);
  EXPECT_EQ(surface->Calls[0], (RECT{1, 2, 3, 2}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dest.Pixel(x, y), RGB(x + 1, y + 2, 0));
  // Only the part inside the surface is read.
  ASSERT_TRUE(BitBlt(dest.Dc, 0, 0, 3, 2, window, 4, 3, SRCCOPY));
  EXPECT_EQ(surface->Calls.back(), (RECT{4, 3, 1, 1}));
  EXPECT_FALSE(BitBlt(window, 0, 0, 1, 1, dest.Dc, 0, 0, SRCCOPY)) << "window contexts are read only";
  HBITMAP bitmap = CreateCompatibleBitmap(window, 2, 2);
  EXPECT_FALSE(SelectObject(window, bitmap));
  DeleteObject(bitmap);
  EXPECT_TRUE(DeleteDC(window));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(CreateSurfaceDC(nullptr));
}

TEST_F(TransferTest, WindowContextsGiveThe32BitRowsTheSameColoursAsAnyOtherLayout) {
  // Copies into 32-bit rows read the surface straight into them; other
  // layouts go through a transfer. Both must agree wherever the rectangle
  // falls, and leave the rest of the destination alone.
  std::mt19937 random(20261225);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  bool destroyed = false;
  HDC window = CreateSurfaceDC(std::make_unique<TFakeSurface>(&destroyed));
  ASSERT_TRUE(window);
  for (int round = 0; round < 2000; ++round) {
    int width = pick(1, 9), height = pick(1, 9);
    bool topDown = pick(0, 1) == 1;
    TTestSection direct(width, height, 32, {}, topDown), reference(width, height, 24, {}, topDown);
    for (int y = 0; y < height; ++y) {
      std::memset(direct.Row(y), 0x5A, direct.Stride());
      for (int x = 0; x < width; ++x) direct.Row(y)[4 * x + 3] = 0;
      std::memset(reference.Row(y), 0x5A, reference.Stride());
    }
    int x = pick(-6, 6), y = pick(-6, 6), w = pick(-2, 9), h = pick(-2, 9), sx = pick(-6, 6), sy = pick(-6, 6);
    BitBlt(direct.Dc, x, y, w, h, window, sx, sy, SRCCOPY);
    BitBlt(reference.Dc, x, y, w, h, window, sx, sy, SRCCOPY);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        ASSERT_EQ(direct.Pixel(col, row), reference.Pixel(col, row))
            << "round " << round << ", pixel " << col << ", " << row;
        ASSERT_EQ(direct.Row(row)[4 * col + 3], 0) << "round " << round;
      }
  }
  DeleteDC(window);
}

}  // namespace

// ---- Random geometry

TEST_F(TransferTest, NoTransferWritesOutsideItsClippedDestinationRectangle) {
  std::mt19937 random(20261224);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int depths[] = {1, 4, 8, 16, 24, 32};
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, WHITENESS};
  for (int round = 0; round < 3000; ++round) {
    TTestSection source(pick(1, 9), pick(1, 9), depths[pick(0, 5)], {{0, 0, 0, 0}, {255, 255, 255, 0}},
                        pick(0, 1) == 1);
    uint8_t* bytes = static_cast<uint8_t*>(source.Bits);
    for (size_t i = 0; i < source.Stride() * source.Height(); ++i) bytes[i] = static_cast<uint8_t>(pick(0, 255));
    TTestSection dest(pick(1, 9), pick(1, 9), 24, {}, pick(0, 1) == 1);
    uint8_t* target = static_cast<uint8_t*>(dest.Bits);
    for (size_t i = 0; i < dest.Stride() * dest.Height(); ++i) target[i] = 0x5A;
    const std::vector<uint8_t> before(target, target + dest.Stride() * dest.Height());
    int x = pick(-10, 10), y = pick(-10, 10), w = pick(-12, 12), h = pick(-12, 12);
    int sx = pick(-10, 10), sy = pick(-10, 10), sw = pick(-12, 12), sh = pick(-12, 12);
    DWORD rop = rops[pick(0, 5)];
    if (pick(0, 1)) {
      StretchBlt(dest.Dc, x, y, w, h, source.Dc, sx, sy, sw, sh, rop);
    } else {
      StretchDIBits(dest.Dc, x, y, w, h, sx, sy, sw, sh, source.Bits, &source.Info, DIB_RGB_COLORS, rop);
    }
    int left = std::max(w < 0 ? x + w : x, 0), right = std::min(w < 0 ? x : x + w, dest.Width());
    int top = std::max(h < 0 ? y + h : y, 0), bottom = std::min(h < 0 ? y : y + h, dest.Height());
    for (int row = 0; row < dest.Height(); ++row) {
      size_t offset = dest.Row(row) - target;
      for (size_t i = 0; i < dest.Stride(); ++i) {
        bool inside = row >= top && row < bottom && static_cast<int>(i / 3) >= left &&
                      static_cast<int>(i / 3) < right && i < static_cast<size_t>(dest.Width()) * 3;
        if (!inside) {
          ASSERT_EQ(target[offset + i], before[offset + i]) << "round " << round << ", row " << row << ", byte " << i;
        }
      }
    }
  }
}
