// The capture copies once the screen has settled, never before: a target
// covered by another window or by the capturing form comes out exact, also
// where the target's program repaints what was uncovered only 60 ms after
// the Expose; with a window manager, without one, and under xfwm4 with its
// compositor.
#include <gtest/gtest.h>

#include "tests/gui_capture/CaptureDrive.h"

using namespace CaptureDrive;

namespace {

constexpr const char* CovererTitle = "Ostrane coverer";
constexpr int LatePaintMs = 60;

class SettledCaptureTest : public ::testing::Test {
 protected:
  void TearDown() override { Coverer.Stop(); }
  void CaptureCovered(bool underOwnForm);
  // Another program's window from the point down and right, on top of the
  // target.
  void Cover(int x, int y) {
    Coverer.Stop();
    Display.WaitForWindowGone(CovererTitle);
    Coverer = TTestProcess({OSTRANE_CAPTURE_TARGET, "--at", std::to_string(x) + "," + std::to_string(y),
                            "--title", CovererTitle},
                           "/dev/null");
    TGeometry g = Display.SteadyGeometry(Display.WaitForWindow(CovererTitle));
    ASSERT_TRUE(g.X <= x + 40 && g.Y <= y + 40) << "placed at " << g.X << "," << g.Y;
    std::this_thread::sleep_for(300ms);
  }

  TTestDisplay Display;
  THost Host{Display, OSTRANE_CAPTURE_HOST};
  TTestProcess Coverer;
};

TTestImage LatePainted() {
  return TTestImage(CaptureTarget::LatePaintWidth, CaptureTarget::LatePaintHeight, CaptureTarget::LatePaintColor);
}

// Each child of the target as it must come out, covered by another
// program's window or by the capturing form before the release; the
// pointer is released on the part of the child still showing.
void SettledCaptureTest::CaptureCovered(bool underOwnForm) {
  // The host form lies at 40, 40 and is 737 wide.
  TTarget target(Display, underOwnForm ? 200 : 900, underOwnForm ? 160 : 120,
                 {"--late-paint", std::to_string(LatePaintMs)});
  ASSERT_TRUE(WaitUntil(
      [&] { return Display.ScreenArea(target.Geometry(target.Child(CaptureTarget::LatePaintName))) == LatePainted(); },
      5s, 50ms));
  for (const char* name : {"target pattern", CaptureTarget::LatePaintName}) {
    SCOPED_TRACE(name);
    // A form of its own each time, on top (a manager preventing focus
    // stealing may keep the shown-again form below the target).
    Host.Start();
    TGeometry child = target.Geometry(target.Child(name));
    std::pair<int, int> at{child.X + 4, child.Y + 4};
    if (!underOwnForm) {
      Cover(child.X + 10, child.Y + 10);
    } else {
      ASSERT_LT(child.X + child.Width, Host.Geometry.X + Host.Geometry.Width);
      ASSERT_LT(child.Y + child.Height, Host.Geometry.Y + Host.Geometry.Height);
    }
    TTestImage expected = std::string(name) == "target pattern" ? ChildImage(name) : LatePainted();
    ASSERT_NE(Display.ScreenArea(child), expected) << "not covered";
    auto [bx, by] = Host.ButtonCenter();
    Drag(Display, Host.Window, bx, by, at.first, at.second, 1);
    auto image = Host.Capture(1);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  }
}

TEST_F(SettledCaptureTest, ATargetUnderAnotherWindowComesOutExactOnceRepainted) { CaptureCovered(false); }

TEST_F(SettledCaptureTest, ATargetUnderTheCapturingFormComesOutExactOnceRepainted) { CaptureCovered(true); }

}  // namespace
