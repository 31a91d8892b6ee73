// The view's viewport: which scroll bars a size needs, where keys, the
// wheel and the zoom steps take the page, and Fit.
#include <gtest/gtest.h>

#include "platform/controls/ImageViewport.h"

namespace {

TImageViewport Viewport(int imageWidth, int imageHeight, int viewWidth, int viewHeight) {
  TImageViewport viewport;
  viewport.SetViewSize(viewWidth, viewHeight, 10);
  viewport.SetImageSize(imageWidth, imageHeight);
  return viewport;
}

}  // namespace

TEST(ImageViewportTest, BarsAppearWhereTheImageDoesNotFitAndTakeTheirRoom) {
  struct TCase {
    int ImageWidth, ImageHeight;
    bool Horizontal, Vertical;
    int PageWidth, PageHeight;
  };
  // A 200 x 200 view with bars 10 pixels thick.
  const TCase cases[] = {
      {200, 200, false, false, 200, 200},  // exactly fits
      {300, 100, true, false, 200, 190},
      {100, 300, false, true, 190, 200},
      {195, 205, true, true, 190, 190},  // the vertical bar makes the width too small
      {205, 195, true, true, 190, 190},
      {190, 205, false, true, 190, 200},
      {0, 0, false, false, 200, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ImageWidth) + " x " + std::to_string(c.ImageHeight));
    const TImageViewport viewport = Viewport(c.ImageWidth, c.ImageHeight, 200, 200);
    EXPECT_EQ(viewport.HorizontalBar(), c.Horizontal);
    EXPECT_EQ(viewport.VerticalBar(), c.Vertical);
    EXPECT_EQ(viewport.PageWidth(), c.PageWidth);
    EXPECT_EQ(viewport.PageHeight(), c.PageHeight);
  }
}

TEST(ImageViewportTest, KeysAndWheelScrollWithinTheImage) {
  TImageViewport viewport = Viewport(1920, 1080, 700, 400);
  const int maxX = 1920 - 690, maxY = 1080 - 390;
  EXPECT_EQ(viewport.MaxScrollX(), maxX);
  EXPECT_EQ(viewport.MaxScrollY(), maxY);
  EXPECT_TRUE(viewport.Key({TViewportKey::End, true}));
  EXPECT_EQ(viewport.ScrollX(), maxX);
  EXPECT_EQ(viewport.ScrollY(), maxY);
  EXPECT_TRUE(viewport.Key({TViewportKey::Home, false}));
  EXPECT_EQ(viewport.ScrollX(), maxX) << "Home alone keeps the column";
  EXPECT_EQ(viewport.ScrollY(), 0);
  EXPECT_TRUE(viewport.Key({TViewportKey::Home, true}));
  EXPECT_EQ(viewport.ScrollX(), 0);
  EXPECT_TRUE(viewport.Key({TViewportKey::Left, false}));
  EXPECT_EQ(viewport.ScrollX(), 0) << "clamped";
  EXPECT_TRUE(viewport.Key({TViewportKey::Down, false}));
  EXPECT_EQ(viewport.ScrollY(), viewport.LineStep());
  EXPECT_TRUE(viewport.Key({TViewportKey::PageDown, false}));
  EXPECT_EQ(viewport.ScrollY(), viewport.LineStep() + 390 - viewport.LineStep());
  EXPECT_FALSE(viewport.Key({TViewportKey::None, false}));
  viewport.Wheel(-100, false);
  EXPECT_EQ(viewport.ScrollY(), maxY);
  viewport.Wheel(-100, true);
  EXPECT_EQ(viewport.ScrollX(), maxX);
  viewport.Wheel(1, false);
  EXPECT_EQ(viewport.ScrollY(), maxY - 3 * viewport.LineStep());
  // A new image starts at its top-left corner.
  viewport.SetImageSize(3000, 3000);
  EXPECT_EQ(viewport.ScrollX(), 0);
  EXPECT_EQ(viewport.ScrollY(), 0);
}

TEST(ImageViewportTest, ZoomStepsFromAnEighthToSixteenKeepingThePointUnderThePointer) {
  TImageViewport viewport = Viewport(1000, 1000, 210, 210);
  std::vector<double> up, down;
  for (int i = 0; i < 9; ++i) viewport.ZoomIn(0, 0), up.push_back(viewport.Zoom());
  EXPECT_EQ(up, (std::vector<double>{2, 3, 4, 6, 8, 12, 16, 16, 16}));
  viewport.ActualSize();
  for (int i = 0; i < 8; ++i) viewport.ZoomOut(0, 0), down.push_back(viewport.Zoom());
  EXPECT_EQ(down, (std::vector<double>{2.0 / 3, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8, 1.0 / 8, 1.0 / 8}));
  EXPECT_TRUE(viewport.Shrinks());

  viewport.ActualSize();
  viewport.ScrollTo(100, 100);
  viewport.ZoomIn(50, 50);  // image point (150, 150) under the pointer
  EXPECT_EQ(viewport.Zoom(), 2);
  EXPECT_EQ(viewport.ContentWidth(), 2000);
  EXPECT_EQ(viewport.ScrollX(), 250);
  EXPECT_EQ(viewport.ScrollY(), 250);
  viewport.ZoomOut(50, 50);
  EXPECT_EQ(viewport.ScrollX(), 100);
  EXPECT_FALSE(viewport.Shrinks());
}

TEST(ImageViewportTest, FitShowsTheWholeImageNeverAboveActualSizeAndFollowsTheView) {
  TImageViewport viewport = Viewport(3840, 2160, 1400, 900);
  viewport.ScrollTo(500, 500);
  viewport.Fit();
  EXPECT_TRUE(viewport.Fitted());
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 1400.0 / 3840);
  EXPECT_EQ(viewport.ContentWidth(), 1400);
  EXPECT_FALSE(viewport.HorizontalBar());
  EXPECT_FALSE(viewport.VerticalBar());
  EXPECT_EQ(viewport.ScrollX(), 0);
  viewport.SetViewSize(700, 900, 10);
  EXPECT_DOUBLE_EQ(viewport.Zoom(), 700.0 / 3840) << "kept through a resize";
  viewport.SetImageSize(300, 200);
  EXPECT_EQ(viewport.Zoom(), 1) << "a small image stays at 1:1";
  viewport.ZoomIn(0, 0);
  EXPECT_FALSE(viewport.Fitted());
  EXPECT_EQ(viewport.Zoom(), 2);
}
