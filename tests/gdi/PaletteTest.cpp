#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "GdiTestHelpers.h"

namespace {

using PaletteTest = TGdiLeakCheck;

HPALETTE MakePalette(std::initializer_list<PALETTEENTRY> entries) {
  LOGPALETTE logical;
  logical.palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), logical.palPalEntry);
  return CreatePalette(&logical);
}

WORD EntryCount(HPALETTE palette) {
  WORD count = 0;
  EXPECT_EQ(GetObjectA(palette, sizeof(count), &count), static_cast<int>(sizeof(WORD)));
  return count;
}

TEST_F(PaletteTest, CreatedPalettesKeepTheirEntries) {
  HPALETTE palette = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
  ASSERT_TRUE(palette);
  EXPECT_EQ(GetObjectKind(palette), TGdiKind::Palette);
  EXPECT_EQ(EntryCount(palette), 3);
  PALETTEENTRY entries[4] = {};
  EXPECT_EQ(GetPaletteEntries(palette, 1, 4, entries), 2u) << "only what the palette holds";
  EXPECT_EQ(entries[0].peRed, 4);
  EXPECT_EQ(entries[1].peBlue, 9);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  EXPECT_EQ(GetPaletteEntries(palette, 3, 1, entries), 0u);
  const PALETTEENTRY replacement[2] = {{50, 60, 70, 0}, {80, 90, 100, 0}};
  EXPECT_EQ(SetPaletteEntries(palette, 2, 2, replacement), 1u);
  EXPECT_EQ(GetPaletteEntries(palette, 2, 1, entries), 1u);
  EXPECT_EQ(entries[0].peGreen, 60);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetPaletteEntries(palette, 0, 1, entries), 0u) << "stale handle";
}

TEST_F(PaletteTest, BadLogicalPalettesAreRefused) {
  LOGPALETTE logical;
  logical.palNumEntries = 2;
  logical.palVersion = 0x200;
  EXPECT_FALSE(CreatePalette(&logical));
  logical.palVersion = 0x300;
  logical.palNumEntries = 0;
  EXPECT_FALSE(CreatePalette(&logical));
  logical.palNumEntries = 257;
  EXPECT_FALSE(CreatePalette(&logical));
  EXPECT_FALSE(CreatePalette(nullptr));
}

TEST_F(PaletteTest, ResizeKeepsTheFirstEntriesAndAddsBlack) {
  HPALETTE palette = MakePalette({{9, 9, 9, 0}, {8, 8, 8, 0}});
  ASSERT_TRUE(ResizePalette(palette, 16));
  EXPECT_EQ(EntryCount(palette), 16);
  PALETTEENTRY entries[16];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 16, entries), 16u);
  EXPECT_EQ(entries[1].peRed, 8);
  EXPECT_EQ(entries[15].peRed, 0);
  ASSERT_TRUE(ResizePalette(palette, 1));
  EXPECT_EQ(EntryCount(palette), 1);
  EXPECT_FALSE(ResizePalette(palette, 0));
  EXPECT_FALSE(ResizePalette(HPALETTE{}, 4));
  EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(PaletteTest, NearestIndexBySquaredDistanceFirstOnTies) {
  HPALETTE palette = MakePalette(
      {{0, 0, 0, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, {255, 0, 0, 0}, {0, 0, 250, 0}, {120, 0, 0, 0}});
  struct TCase {
    COLORREF Color;
    UINT Index;
  } cases[] = {
      {RGB(100, 100, 100), 1},  // exact, the first of two equal entries
      {RGB(90, 110, 100), 1},  {RGB(40, 40, 40), 0}, {RGB(200, 10, 10), 3},
      {RGB(0, 0, 255), 4},     {RGB(60, 0, 0), 0},    // 60 from black and from (120, 0, 0): first wins
      {RGB(61, 0, 0), 5},      {RGB(50, 50, 50), 0},  // 7500 against 7500: black first
  };
  for (const TCase& c : cases) EXPECT_EQ(GetNearestPaletteIndex(palette, c.Color), c.Index) << std::hex << c.Color;
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetNearestPaletteIndex(palette, 0), CLR_INVALID);
}

TEST_F(PaletteTest, SelectPaletteReturnsThePreviousAndHoldsItUntilReleased) {
  HDC dc = CreateCompatibleDC(HDC{});
  HPALETTE first = MakePalette({{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}});
  HPALETTE second = CreateHalftonePalette(dc);
  HPALETTE original = SelectPalette(dc, first, FALSE);
  EXPECT_TRUE(original == HPALETTE(GetStockObject(DEFAULT_PALETTE)));
  EXPECT_EQ(RealizePalette(dc), 3u);
  EXPECT_FALSE(DeleteObject(first)) << "selected";
  EXPECT_TRUE(SelectPalette(dc, second, FALSE) == first);
  EXPECT_TRUE(GetCurrentObject(dc, TGdiKind::Palette) == second);
  EXPECT_EQ(RealizePalette(dc), 256u);
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_FALSE(SelectObject(dc, second)) << "palettes are selected with SelectPalette";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(second)) << "deleting the context let go of the palette";
  EXPECT_FALSE(SelectPalette(dc, second, FALSE));
  EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
}

TEST_F(PaletteTest, HalftonePaletteHoldsDistinctStandardColours) {
  HPALETTE palette = CreateHalftonePalette(HDC{});
  ASSERT_TRUE(palette);
  EXPECT_EQ(EntryCount(palette), 256);
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  std::set<std::tuple<int, int, int>> colours;
  for (const PALETTEENTRY& e : entries) colours.insert({e.peRed, e.peGreen, e.peBlue});
  EXPECT_EQ(colours.size(), 256u);
  // Cut to 2 entries it is black and white; every cube colour is present.
  EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), RGB(0, 0, 0));
  EXPECT_EQ(RGB(entries[1].peRed, entries[1].peGreen, entries[1].peBlue), RGB(255, 255, 255));
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) EXPECT_TRUE(colours.count({r, g, b})) << r << "," << g << "," << b;
  EXPECT_TRUE(DeleteObject(palette));
  HDC stale = CreateCompatibleDC(HDC{});
  DeleteDC(stale);
  EXPECT_FALSE(CreateHalftonePalette(stale));
}

TEST_F(PaletteTest, PaletteColourTablesResolveThroughTheSelectedPalette) {
  HDC dc = CreateCompatibleDC(HDC{});
  HPALETTE palette = MakePalette({{10, 0, 0, 0}, {0, 20, 0, 0}, {0, 0, 30, 0}});
  HPALETTE previous = SelectPalette(dc, palette, FALSE);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biClrUsed = 2;
  WORD* indices = reinterpret_cast<WORD*>(info.bmiColors);
  indices[0] = 2, indices[1] = 0;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_PAL_COLORS, &bits, 0, 0);
  ASSERT_TRUE(section);
  static_cast<uint8_t*>(bits)[1] = 1;
  BITMAPINFO out{};
  out.bmiHeader.biWidth = 2;
  out.bmiHeader.biHeight = 1;
  out.bmiHeader.biBitCount = 24;
  uint8_t pixels[8] = {};
  ASSERT_EQ(GetDIBits(dc, section, 0, 1, pixels, &out, DIB_RGB_COLORS), 1);
  EXPECT_EQ(pixels[0], 30);  // index 0 -> palette entry 2, blue 30
  EXPECT_EQ(pixels[5], 10);  // index 1 -> palette entry 0, red 10
  EXPECT_TRUE(DeleteObject(section));
  SelectPalette(dc, previous, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
