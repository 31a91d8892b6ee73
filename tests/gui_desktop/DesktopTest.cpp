// The desktop window functions against a target program of known windows,
// on a virtual display with a window manager and without one.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopBackend.h"
#include "tests/gui_capture/target/TargetLayout.h"
#include "tests/gui_desktop/FakeActivationWm.h"
#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;

namespace {

bool WithWindowManager() {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  return mode && std::string(mode) == "wm";
}

// The target program, started for one test and killed after it.
class TTarget {
 public:
  TTarget(TTestDisplay& display, std::vector<std::string> args = {}, const std::string& title = CaptureTarget::Title)
      : FDisplay(display) {
    std::vector<std::string> argv = {OSTRANE_CAPTURE_TARGET, "--title", title};
    argv.insert(argv.end(), args.begin(), args.end());
    FProcess = TTestProcess(argv, "/dev/null");
    Window = display.WaitForWindow(title);
    // The window manager frames and places it; wait until that settles and
    // the window has drawn itself (its red child, never covered here).
    display.SteadyGeometry(display.TopLevelFrame(Window));
    TGeometry client = display.SteadyGeometry(Window);
    if (!WaitUntil(
            [&] {
              return display.ScreenArea({client.X + 25, client.Y + 25, 1, 1}).At(0, 0) == 0xFF0000u;
            },
            10s, 50ms))
      throw std::runtime_error("the target did not draw itself");
  }
  TWindowId Child(const std::string& name) {
    auto found = FDisplay.FindWindow(name);
    if (!found) throw std::runtime_error("no child " + name);
    return *found;
  }
  TGeometry Geometry(TWindowId window) { return FDisplay.Geometry(window).value(); }
  void Stop() { FProcess.Stop(); }

  TWindowId Window = 0;

 private:
  TTestDisplay& FDisplay;
  TTestProcess FProcess;
};

HWND Handle(TWindowId id) { return HWND(id); }

RECT RectOf(const TGeometry& g, int border = 0) {
  return RECT{g.X - border, g.Y - border, g.X + g.Width + border, g.Y + g.Height + border};
}

// Copies the window's device context into a top-down 32-bit section.
TTestImage CopyWindow(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return {};
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(HDC());
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(memory, section);
  HDC windowDC = GetWindowDC(window);
  EXPECT_TRUE(windowDC);
  EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, windowDC, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(window, windowDC), 1);
  TTestImage image(width, height);
  const auto* p = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = p[4 * i + 2] << 16 | p[4 * i + 1] << 8 | p[4 * i];
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  return image;
}

TTestImage Solid(int width, int height, uint32_t color) { return TTestImage(width, height, color); }

TTestImage PatternImage() {
  const auto& child = CaptureTarget::Children[2];
  TTestImage image(child.Width, child.Height);
  for (int y = 0; y < child.Height; ++y)
    for (int x = 0; x < child.Width; ++x) image.At(x, y) = CaptureTarget::PatternPixel(x, y);
  return image;
}

class DesktopTest : public ::testing::Test {
 protected:
  TTestDisplay Display;
};

}  // namespace

TEST_F(DesktopTest, WindowFromPointFindsTheDeepestVisibleWindow) {
  TTarget target(Display);
  TGeometry top = target.Geometry(target.Window);
  struct {
    const char* Name;
    int X, Y;  // in the target's coordinates
    const char* Expected;
  } cases[] = {
      {"red", 25, 70, "target red"},
      {"green", 230, 70, "target green"},
      {"pattern", 100, 160, "target pattern"},
      {"blue outside yellow", 270, 140, "target blue"},
      {"yellow inside blue", 310, 70, "target yellow"},
      {"unmapped window over red", CaptureTarget::HiddenX + 5, CaptureTarget::HiddenY + 5, "target red"},
      {"input-only window over green", CaptureTarget::InputOnlyX + 5, CaptureTarget::InputOnlyY + 5, "target green"},
      {"border of the bordered child", 220 + 1, 180 + 1, "target bordered"},
      {"background of the top-level", 5, 290, CaptureTarget::Title},
      {"window taking no input", CaptureTarget::PassThroughX + 10, CaptureTarget::PassThroughY + 10,
       CaptureTarget::Title},
      {"outside a bounding shape", CaptureTarget::NotchedX + 5, CaptureTarget::NotchedY + 10, CaptureTarget::Title},
      {"inside a bounding shape", CaptureTarget::NotchedX + CaptureTarget::NotchedWidth - 5,
       CaptureTarget::NotchedY + 10, "target notched"},
  };
  for (const auto& c : cases) {
    TWindowId expected = std::string(c.Expected) == CaptureTarget::Title ? target.Window : target.Child(c.Expected);
    EXPECT_EQ(WindowFromPoint(POINT{top.X + c.X, top.Y + c.Y}).Value, expected) << c.Name;
  }
  // Far from every window: the desktop itself.
  EXPECT_EQ(WindowFromPoint(POINT{Display.ScreenWidth() - 3, Display.ScreenHeight() - 3}).Value, Display.Root());
  EXPECT_EQ(GetDesktopWindow().Value, Display.Root());
}

TEST_F(DesktopTest, APointOnTheFrameFindsTheFrame) {
  TTarget target(Display);
  TGeometry client = target.Geometry(target.Window);
  TWindowId frame = Display.TopLevelFrame(target.Window);
  if (!WithWindowManager()) {
    EXPECT_EQ(frame, target.Window);  // a child of the root itself
    GTEST_SKIP() << "no frame without a window manager";
  }
  TGeometry frameGeometry = target.Geometry(frame);
  ASSERT_LT(frameGeometry.Y, client.Y) << "openbox draws a title bar";
  HWND found = WindowFromPoint(POINT{client.CenterX(), (frameGeometry.Y + client.Y) / 2});
  EXPECT_EQ(found.Value, frame);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(found, &rect));
  EXPECT_EQ(rect, RectOf(frameGeometry));
  EXPECT_GT(rect.bottom - rect.top, client.Height);
}

TEST_F(DesktopTest, WindowRectIncludesBordersAndFailsForNoWindow) {
  TTarget target(Display);
  RECT rect;
  TWindowId bordered = target.Child("target bordered");
  ASSERT_TRUE(GetWindowRect(Handle(bordered), &rect));
  EXPECT_EQ(rect, RectOf(target.Geometry(bordered), 4));
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &rect));
  EXPECT_EQ(rect, (RECT{0, 0, Display.ScreenWidth(), Display.ScreenHeight()}));
  EXPECT_FALSE(GetWindowRect(HWND(), &rect));
  EXPECT_FALSE(GetWindowRect(Handle(target.Window), nullptr));

  TWindowId gone = target.Child("target red");
  target.Stop();
  ASSERT_TRUE(Display.WaitForWindowGone(CaptureTarget::Title));
  RECT untouched{1, 2, 3, 4};
  EXPECT_FALSE(GetWindowRect(Handle(gone), &untouched));
  EXPECT_FALSE(GetWindowDC(Handle(gone)));
  EXPECT_FALSE(SetForegroundWindow(Handle(gone)));
  EXPECT_FALSE(BringWindowToTop(Handle(gone)));
}

TEST_F(DesktopTest, ShadowMarginsAreLeftOut) {
  TTarget target(Display, {"--frame-extents", "10,12,8,14"}, "shadowed target");
  TGeometry client = target.Geometry(target.Window);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(Handle(target.Window), &rect));
  EXPECT_EQ(rect, (RECT{client.X + 10, client.Y + 8, client.X + client.Width - 12, client.Y + client.Height - 14}));
  // Children of the top-level keep their full rectangle.
  TWindowId red = target.Child("target red");
  ASSERT_TRUE(GetWindowRect(Handle(red), &rect));
  EXPECT_EQ(rect, RectOf(target.Geometry(red)));
}

TEST_F(DesktopTest, WindowDeviceContextReadsTheShownPixels) {
  TTarget target(Display);
  for (int i : {0, 1, 3, 4}) {
    const auto& child = CaptureTarget::Children[i];
    TTestImage got = CopyWindow(Handle(target.Child(child.Name)));
    TTestImage expected = Solid(child.Width, child.Height, child.Color);
    if (i == 3)  // blue holds yellow: the copy shows what is on the screen
      for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 80; ++x) expected.At(x, y) = 0xFFFF00;
    EXPECT_EQ(CountDifferentPixels(got, expected), 0u) << child.Name << ": " << DescribeDifference(got, expected);
  }
  TTestImage pattern = CopyWindow(Handle(target.Child("target pattern")));
  EXPECT_EQ(CountDifferentPixels(pattern, PatternImage()), 0u) << DescribeDifference(pattern, PatternImage());

  // The border belongs to the window: a ring of the border colour.
  TTestImage bordered = CopyWindow(Handle(target.Child("target bordered")));
  TTestImage expected = Solid(98, 78, CaptureTarget::BorderColor);
  for (int y = 4; y < 74; ++y)
    for (int x = 4; x < 94; ++x) expected.At(x, y) = 0x00FFFF;
  EXPECT_EQ(CountDifferentPixels(bordered, expected), 0u) << DescribeDifference(bordered, expected);

  // The whole top-level holds the children where they are.
  TTestImage whole = CopyWindow(Handle(target.Window));
  ASSERT_EQ(whole.Width, CaptureTarget::Width);
  EXPECT_EQ(whole.At(5, 5), CaptureTarget::Background);
  EXPECT_EQ(whole.At(25, 25), 0xFF0000u);
  EXPECT_EQ(whole.Crop(20, 100, 160, 120), PatternImage());
}

TEST_F(DesktopTest, PartsOffTheScreenComeOutBlack) {
  TTarget target(Display, {"--at", std::to_string(Display.ScreenWidth() - 200) + "," +
                                       std::to_string(Display.ScreenHeight() - 150)});
  TGeometry top = target.Geometry(target.Window);
  if (!WithWindowManager()) {
    ASSERT_GT(top.X + top.Width, Display.ScreenWidth());
  }
  TWindowId patternWindow = target.Child("target pattern");
  TGeometry g = target.Geometry(patternWindow);
  TTestImage got = CopyWindow(Handle(patternWindow));
  TTestImage expected = PatternImage();
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x)
      if (g.X + x >= Display.ScreenWidth() || g.Y + y >= Display.ScreenHeight()) expected.At(x, y) = 0;
  EXPECT_EQ(CountDifferentPixels(got, expected), 0u) << DescribeDifference(got, expected);

  // The desktop window's context is the whole screen.
  TTestImage screen = CopyWindow(GetDesktopWindow());
  EXPECT_EQ(CountDifferentPixels(screen, Display.Screenshot()), 0u);
}

TEST_F(DesktopTest, ActivatingAndRaisingAWindowCoveredByAnother) {
  TTarget lower(Display, {"--at", "100,100"}, "lower target");
  TTarget upper(Display, {"--at", "150,150"}, "upper target");
  auto stackIndex = [&](TWindowId window) {
    auto order = Display.Children(Display.Root());
    return std::find(order.begin(), order.end(), Display.TopLevelFrame(window)) - order.begin();
  };
  ASSERT_LT(stackIndex(lower.Window), stackIndex(upper.Window));
  // Asked for through a child, as the capture does.
  HWND lowerChild = Handle(lower.Child("target green"));
  EXPECT_TRUE(BringWindowToTop(lowerChild));
  EXPECT_TRUE(WaitUntil([&] { return stackIndex(lower.Window) > stackIndex(upper.Window); }, 3s));
  EXPECT_TRUE(BringWindowToTop(Handle(upper.Window)));
  EXPECT_TRUE(WaitUntil([&] { return stackIndex(lower.Window) < stackIndex(upper.Window); }, 3s));
  EXPECT_TRUE(SetForegroundWindow(lowerChild));
  EXPECT_TRUE(WaitUntil([&] { return Display.ActiveWindow() == lower.Window; }, 3s));
  EXPECT_FALSE(SetForegroundWindow(HWND()));
  EXPECT_FALSE(BringWindowToTop(GetDesktopWindow()));
}

// Without a window manager the test plays one that announces
// _NET_ACTIVE_WINDOW and reads the request it is sent.
TEST_F(DesktopTest, ActivationIsAskedForAsAPagerWithTheServersTime) {
  if (WithWindowManager()) GTEST_SKIP() << "a window manager holds the root window's redirection";
  TTarget target(Display);
  TFakeActivationWm wm;
  const uint64_t before = wm.ServerTime();
  EXPECT_TRUE(SetForegroundWindow(Handle(target.Child("target green"))));
  auto request = wm.WaitForRequest(3s);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Window, target.Window) << "the top-level, not the child";
  EXPECT_EQ(request->Source, 2) << "source indication: a pager";
  EXPECT_GE(request->Time, before) << "a current server time, not 0";
}

TEST(DesktopWithoutDisplay, TheNullBackendFindsNothing) {
  auto previous = SetDesktopBackend(std::make_unique<TNullDesktopBackend>());
  RECT rect;
  EXPECT_FALSE(WindowFromPoint(POINT{10, 10}));
  EXPECT_FALSE(GetWindowRect(HWND(5), &rect));
  EXPECT_FALSE(GetWindowDC(HWND()));
  EXPECT_FALSE(SetForegroundWindow(HWND(5)));
  EXPECT_EQ(ReleaseDC(HWND(), HDC()), 0);
  SetDesktopBackend(std::move(previous));
}
