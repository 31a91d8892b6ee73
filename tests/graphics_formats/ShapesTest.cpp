// The GDI's shape and text primitives, drawn into a bitmap's context.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "tests/graphics_formats/FormatTestSupport.h"

namespace {

constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WhiteCanvas(Bitmap, 40, 40);
    Dc = Bitmap.Canvas().Handle();
    Objects = GdiLiveObjectCount();
  }
  void TearDown() override {
    SelectObject(Dc, GetStockObject(BLACK_PEN));
    SelectObject(Dc, GetStockObject(WHITE_BRUSH));
    SelectObject(Dc, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ object : Made) DeleteObject(object);
    EXPECT_EQ(GdiLiveObjectCount(), Objects) << "handles left behind";
  }
  void Use(HGDIOBJ object) {
    Made.push_back(object);
    SelectObject(Dc, object);
  }
  uint32_t At(int x, int y) { return PixelOf(Bitmap, x, y); }

  TBitmap Bitmap;
  HDC Dc;
  int Objects = 0;
  std::vector<HGDIOBJ> Made;
};

}  // namespace

TEST_F(ShapesTest, RectangleFillsInsideAndOutlinesWithoutRightAndBottomEdges) {
  Use(CreatePen(PS_SOLID, 1, Blue));
  Use(CreateSolidBrush(Red));
  ASSERT_TRUE(Rectangle(Dc, 10, 10, 20, 20));
  EXPECT_EQ(At(10, 10), 0x0000FFu);
  EXPECT_EQ(At(19, 19), 0x0000FFu);
  EXPECT_EQ(At(15, 15), 0xFF0000u);
  EXPECT_EQ(At(20, 15), 0xFFFFFFu);
  EXPECT_EQ(At(15, 20), 0xFFFFFFu);
}

TEST_F(ShapesTest, NullPenAndNullBrushDrawNothing) {
  SelectObject(Dc, GetStockObject(NULL_PEN));
  SelectObject(Dc, GetStockObject(NULL_BRUSH));
  Rectangle(Dc, 0, 0, 40, 40);
  Ellipse(Dc, 0, 0, 40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(At(x, y), 0xFFFFFFu);
}

TEST_F(ShapesTest, LinesExcludeTheirLastPointAndFollowThePen) {
  Use(CreatePen(PS_SOLID, 1, Red));
  MoveToEx(Dc, 2, 5, nullptr);
  LineTo(Dc, 12, 5);
  EXPECT_EQ(At(2, 5), 0xFF0000u);
  EXPECT_EQ(At(11, 5), 0xFF0000u);
  EXPECT_EQ(At(12, 5), 0xFFFFFFu);
  POINT previous;
  MoveToEx(Dc, 0, 0, &previous);
  EXPECT_EQ(previous, (POINT{12, 5}));
  Use(CreatePen(PS_SOLID, 3, Blue));
  POINT diagonal[] = {{5, 20}, {25, 20}, {25, 35}};
  Polyline(Dc, diagonal, 3);
  EXPECT_EQ(At(15, 19), 0x0000FFu) << "three pixels wide";
  EXPECT_EQ(At(15, 21), 0x0000FFu);
  EXPECT_EQ(At(15, 23), 0xFFFFFFu);
  EXPECT_EQ(At(25, 30), 0x0000FFu);
}

TEST_F(ShapesTest, HugeCoordinatesAreClippedQuickly) {
  Use(CreatePen(PS_SOLID, 1, Red));
  auto start = std::chrono::steady_clock::now();
  POINT far[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
  Polygon(Dc, far, 3);
  Ellipse(Dc, -2000000000, -2000000000, 2000000000, 2000000000);
  MoveToEx(Dc, -2000000000, 7, nullptr);
  LineTo(Dc, 2000000000, 7);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(At(0, 7), 0xFF0000u);
  EXPECT_EQ(At(39, 7), 0xFF0000u);
}

TEST_F(ShapesTest, FillModesOfASelfOverlappingStar) {
  Use(CreateSolidBrush(Red));
  SelectObject(Dc, GetStockObject(NULL_PEN));
  // A pentagram: its centre is inside twice.
  POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  EXPECT_EQ(GetPolyFillMode(Dc), ALTERNATE);
  Polygon(Dc, star, 5);
  EXPECT_EQ(At(20, 20), 0xFFFFFFu) << "alternate leaves the centre";
  EXPECT_EQ(At(20, 6), 0xFF0000u) << "a point of the star";
  EXPECT_EQ(SetPolyFillMode(Dc, WINDING), ALTERNATE);
  Polygon(Dc, star, 5);
  EXPECT_EQ(At(20, 20), 0xFF0000u) << "winding fills it";
}

TEST_F(ShapesTest, EllipseStaysInsideItsBox) {
  Use(CreateSolidBrush(Blue));
  Use(CreatePen(PS_SOLID, 1, Red));
  Ellipse(Dc, 10, 10, 30, 30);
  EXPECT_EQ(At(20, 20), 0x0000FFu);
  EXPECT_EQ(At(10, 10), 0xFFFFFFu) << "corner of the box";
  EXPECT_EQ(At(30, 20), 0xFFFFFFu);
  int outline = 0;
  for (int x = 10; x < 30; ++x) outline += At(x, 10) == 0xFF0000u;
  EXPECT_GT(outline, 0);
}

TEST_F(ShapesTest, TextInTheBuiltInFace) {
  HFONT font = CreateFontA(-12, FW_NORMAL, FALSE, "Arial");
  Use(font);
  SetTextColor(Dc, Blue);
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32A(Dc, "Hi", 2, &extent));
  EXPECT_EQ(extent.cy, 12);
  EXPECT_EQ(extent.cx, 14);
  TextOutA(Dc, 4, 4, "Hi", 2);
  int inked = 0;
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 18; ++x) inked += At(x, y) == 0x0000FFu;
  EXPECT_GT(inked, 10);
  for (int y = 0; y < 40; ++y) EXPECT_NE(At(30, y), 0x0000FFu) << "nothing beyond the extent";
  EXPECT_TRUE(TextOutA(Dc, -1000000, 39, "\x01\xFF text off the edge", 20));
}
