#include <gtest/gtest.h>

#include "GdiTestHelpers.h"
#include "platform/gdi/GdiObjects.h"

namespace {

using DeviceContextTest = TGdiLeakCheck;

TEST_F(DeviceContextTest, NewMemoryContextHoldsMonochromeStockBitmap) {
  HDC dc = CreateCompatibleDC(HDC{});
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetObjectKind(dc), TGdiKind::DC);
  HGDIOBJ stock = GetCurrentObject(dc, TGdiKind::Bitmap);
  BITMAP description;
  ASSERT_EQ(GetObjectA(stock, sizeof(description), &description), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(description.bmWidth, 1);
  EXPECT_EQ(description.bmHeight, 1);
  EXPECT_EQ(description.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceBitsPerPixel(dc), 32);
  EXPECT_EQ(GetDeviceBitsPerPixel(HDC{}), 32);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc)) << "a stale handle must not be deleted twice";
  EXPECT_EQ(GetObjectKind(dc), TGdiKind::None);
}

TEST_F(DeviceContextTest, SelectObjectReturnsThePreviousObjectOfThatKind) {
  HDC dc = CreateCompatibleDC(HDC{});
  HBITMAP first = CreateCompatibleBitmap(HDC{}, 4, 4);
  HBITMAP second = CreateCompatibleBitmap(HDC{}, 4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ stock = SelectObject(dc, first);
  ASSERT_TRUE(stock);
  EXPECT_FALSE(stock == first);
  EXPECT_TRUE(SelectObject(dc, second) == first);
  EXPECT_TRUE(SelectObject(dc, brush) == GetStockObject(WHITE_BRUSH)) << "a brush replaces a brush, not the bitmap";
  EXPECT_TRUE(GetCurrentObject(dc, TGdiKind::Bitmap) == second);
  EXPECT_TRUE(SelectObject(dc, stock) == second);
  EXPECT_TRUE(SelectObject(dc, GetStockObject(WHITE_BRUSH)) == brush);
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DeviceContextTest, SelectedObjectsCannotBeDeletedUntilReleased) {
  HDC dc = CreateCompatibleDC(HDC{});
  HDC other = CreateCompatibleDC(HDC{});
  HBITMAP bitmap = CreateCompatibleBitmap(HDC{}, 2, 2);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_FALSE(SelectObject(other, bitmap)) << "a bitmap sits in one context at a time";
  SelectObject(dc, previous);
  EXPECT_TRUE(SelectObject(other, bitmap));
  EXPECT_TRUE(DeleteDC(other)) << "deleting the context lets go of its bitmap";
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DeviceContextTest, ColoursAndStretchModeReturnPreviousValues) {
  HDC dc = CreateCompatibleDC(HDC{});
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(10, 20, 30)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(dc, RGB(1, 1, 1)), RGB(10, 20, 30));
  EXPECT_EQ(SetTextColor(dc, RGB(5, 6, 7)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(5, 6, 7));
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc, 99), 0);
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), COLORONCOLOR) << "the refused mode left it as it was";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(GetBkColor(HDC{}), CLR_INVALID);
}

TEST_F(DeviceContextTest, HandlesAreTypedAndStaleHandlesFail) {
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(HDC{});
  // A bitmap's value used as a context (and the reverse) reaches nothing.
  EXPECT_EQ(SetBkColor(HDC{bitmap.Value}, 0), CLR_INVALID);
  EXPECT_FALSE(SelectObject(dc, HGDIOBJ{dc.Value}));
  EXPECT_FALSE(DeleteObject(HGDIOBJ{dc.Value})) << "contexts go through DeleteDC";
  EXPECT_TRUE(DeleteObject(bitmap));
  HBITMAP reused = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_FALSE(reused == bitmap) << "a reused slot gets a new handle value";
  EXPECT_FALSE(SelectObject(dc, bitmap)) << "a stale handle does not reach the slot's new object";
  EXPECT_TRUE(DeleteObject(reused));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(SelectObject(HDC{}, GetStockObject(WHITE_BRUSH)));
  EXPECT_FALSE(GetStockObject(99));
}

TEST_F(DeviceContextTest, StockObjectsAreNeverReallyDeleted) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectKind(brush), TGdiKind::Brush);
  EXPECT_EQ(GetObjectKind(GetStockObject(DEFAULT_PALETTE)), TGdiKind::Palette);
}

TEST_F(DeviceContextTest, FillRectPaintsTheBrushColourRightAndBottomExcluded) {
  TTestSection section(4, 3, 24);
  HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
  RECT rect{1, 1, 3, 2};
  EXPECT_TRUE(FillRect(section.Dc, &rect, brush));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool inside = x >= 1 && x < 3 && y == 1;
      EXPECT_EQ(section.Pixel(x, y), inside ? RGB(200, 100, 50) : RGB(0, 0, 0)) << x << "," << y;
    }
  }
  RECT huge{-1000000, -1000000, 1000000, 1000000};
  EXPECT_TRUE(FillRect(section.Dc, &huge, brush)) << "clipped to the surface";
  EXPECT_EQ(section.Pixel(3, 2), RGB(200, 100, 50));
  EXPECT_FALSE(FillRect(section.Dc, nullptr, brush));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(MulDivTest, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
  struct TCase {
    int Number, Numerator, Denominator, Expected;
  } cases[] = {
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, -1, 2, -1},
      {1, 1, -2, -1},
      {-1, -1, -2, -1},
      {-3, -1, 2, 2},
      {5, 1, 3, 2},
      {4, 1, 3, 1},
      {-5, 1, 3, -2},
      {7, 1, 2, 4},
      {-7, 1, 2, -4},
      {0, 5, 7, 0},
      {1, 1, 0, -1},
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x40000000, 4, 2, -1},
      {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
      {-0x7FFFFFFF - 1, -1, 1, -1},
      {100000, 100000, 100000, 100000},
      {300, 72, 96, 225},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected)
        << c.Number << " * " << c.Numerator << " / " << c.Denominator;
  }
}

}  // namespace

namespace {

// The helpers drawing primitives build on.
TEST_F(DeviceContextTest, PixelHelpersClipAndMapColoursToTheSurface) {
  TTestSection section(3, 2, 8, {{0, 0, 0, 0}, {0, 0, 250, 0}, {250, 250, 250, 0}});
  Gdi::TDcObject* dc = Gdi::Find<Gdi::TDcObject>(section.Dc.Value);
  ASSERT_NE(dc, nullptr);
  Gdi::TSurface* surface = Gdi::SelectedSurface(*dc);
  ASSERT_NE(surface, nullptr);
  Gdi::SetPixelColor(*surface, 1, 0, RGB(240, 10, 0));
  Gdi::SetPixelColor(*surface, 3, 0, RGB(255, 255, 255));  // outside: ignored
  Gdi::SetPixelColor(*surface, -1, 1, RGB(255, 255, 255));
  Gdi::FillSpan(*surface, 1, -5, 2, RGB(255, 255, 255));
  EXPECT_EQ(section.Row(0)[1], 1);
  EXPECT_EQ(Gdi::GetPixelColor(*surface, 1, 0), RGB(250, 0, 0));
  EXPECT_EQ(section.Row(1)[0], 2);
  EXPECT_EQ(section.Row(1)[1], 2);
  EXPECT_EQ(section.Row(1)[2], 0);
  EXPECT_EQ(Gdi::GetPixelColor(*surface, 0, 2), CLR_INVALID);
}

}  // namespace
