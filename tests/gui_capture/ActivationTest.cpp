// The target of a capture is active when it is copied, so it shows its
// active look, also under a window manager that prevents focus stealing:
// an Xlib window that draws its focus, and a GTK window in its backdrop
// look while inactive.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/gui_capture/CaptureDrive.h"

using namespace CaptureDrive;

namespace {

TTestImage Filled(int width, int height, uint32_t color) { return TTestImage(width, height, color); }

class ActivationTest : public ::testing::Test {
 protected:
  TGeometry LookOnScreen(TTarget& target) { return target.Geometry(target.Child(CaptureTarget::FocusLookName)); }
  bool LooksFocused(TTarget& target, bool focused) {
    TGeometry look = LookOnScreen(target);
    const uint32_t color = focused ? CaptureTarget::FocusedColor : CaptureTarget::UnfocusedColor;
    return Display.ScreenArea(look) == Filled(look.Width, look.Height, color);
  }

  TTestDisplay Display;
  THost Host{Display, OSTRANE_CAPTURE_HOST};
};

TEST_F(ActivationTest, TargetIsActiveWhenCopied) {
  TTarget target(Display, 900, 120, {"--focus-look"});
  Host.Start();
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    // A click into the host makes it the active window, as a user's would.
    Display.MovePointer(Host.Geometry.X + 300, Host.Geometry.Y + 200);
    Display.Click();
    ASSERT_TRUE(WaitUntil([&] { return LooksFocused(target, false); }, 5s, 50ms)) << "the target lost the focus";
    const TGeometry look = LookOnScreen(target);
    Drag(Display, Host.Window, Host.ButtonCenter().first, Host.ButtonCenter().second, look.CenterX(), look.CenterY(), 1);
    std::optional<TTestImage> image = Host.Capture(n);
    ASSERT_TRUE(image);
    SaveScreenshot(Display, "activation-" + std::string(std::getenv("OSTRANE_WM_MODE")) + "-" + std::to_string(n));
    EXPECT_EQ(*image, Filled(look.Width, look.Height, CaptureTarget::FocusedColor))
        << DescribeDifference(*image, Filled(look.Width, look.Height, CaptureTarget::FocusedColor));
  }
}

// Under xfwm4, where a GTK window was seen captured in its backdrop look.
// (Under openbox on the virtual display GTK keeps its active look after
// losing the focus, so the test would show nothing there.)
TEST_F(ActivationTest, GtkWindowIsCopiedInItsActiveLook) {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  if (!mode || std::string(mode) != "xfwm4") GTEST_SKIP() << "GTK's backdrop look is watched under xfwm4";
  TTestProcess gtk({"/usr/bin/python3", OSTRANE_GTK_TARGET, "900,120"}, "/dev/null");
  const TWindowId window = Display.WaitForWindow("Ostrane GTK target", 20s);
  const TGeometry area = Display.SteadyGeometry(window);
  Host.Start();
  const TTestImage active(area.Width, area.Height, 0x00FF80), backdrop(area.Width, area.Height, 0x804000);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    Display.MovePointer(Host.Geometry.X + 300, Host.Geometry.Y + 200);
    Display.Click();
    ASSERT_TRUE(WaitUntil([&] { return Display.ScreenArea(area) == backdrop; }, 5s, 50ms))
        << "the GTK window never showed its backdrop look";
    Drag(Display, Host.Window, Host.ButtonCenter().first, Host.ButtonCenter().second, area.CenterX(), area.CenterY(), 1);
    std::optional<TTestImage> image = Host.Capture(n);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, active) << DescribeDifference(*image, active);
  }
}

}  // namespace
