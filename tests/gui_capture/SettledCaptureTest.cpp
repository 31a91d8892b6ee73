// The capture copies once the screen has settled, never before: a target
// covered by another window or by the capturing form comes out exact, also
// where the target's program repaints what was uncovered only 60 ms after
// the Expose; with a window manager, without one, and under xfwm4 with its
// compositor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/gui_capture/CaptureDrive.h"

using namespace CaptureDrive;
namespace fs = std::filesystem;

namespace {

constexpr const char* HostTitle = "Ostrane capture host";
constexpr const char* CovererTitle = "Ostrane coverer";
constexpr int LatePaintMs = 60;

class SettledCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/ostrane-settled-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    OutDir = dir;
  }
  void TearDown() override {
    Coverer.Stop();
    Host.Stop();
    fs::remove_all(OutDir);
  }
  void StartHost() {
    for (const auto& entry : fs::directory_iterator(OutDir))
      if (entry.path().extension() == ".bmp") fs::remove(entry.path());
    Host = TTestProcess({OSTRANE_CAPTURE_HOST, OutDir}, OutDir + "/host.log");
    HostWindow = Display.WaitForWindow(HostTitle);
    HostGeometry = Display.SteadyGeometry(HostWindow);
    ASSERT_TRUE(WaitUntil(
        [&] { return Display.ShowsDarkText({HostGeometry.X + 483, HostGeometry.Y + 11, 99, 19}); }, 10s, 50ms));
  }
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
  std::optional<TTestImage> Capture(int n) {
    std::string path = OutDir + "/capture-" + std::to_string(n) + ".bmp";
    if (!WaitUntil([&] { return fs::exists(path); }, 10s)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return DecodeBmp(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  std::optional<TTestImage> CaptureAt(int n, std::pair<int, int> at) {
    Drag(Display, HostWindow, HostGeometry.X + 480 + 52, HostGeometry.Y + 8 + 12, at.first, at.second, 1);
    return Capture(n);
  }

  TTestDisplay Display;
  TTestProcess Host, Coverer;
  TWindowId HostWindow = 0;
  TGeometry HostGeometry;
  std::string OutDir;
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
    Host.Stop();
    if (HostWindow) Display.WaitForWindowGone(HostTitle);
    StartHost();
    TGeometry child = target.Geometry(target.Child(name));
    std::pair<int, int> at{child.X + 4, child.Y + 4};
    if (!underOwnForm) {
      Cover(child.X + 10, child.Y + 10);
    } else {
      ASSERT_LT(child.X + child.Width, HostGeometry.X + HostGeometry.Width);
      ASSERT_LT(child.Y + child.Height, HostGeometry.Y + HostGeometry.Height);
    }
    TTestImage expected = std::string(name) == "target pattern" ? ChildImage(name) : LatePainted();
    ASSERT_NE(Display.ScreenArea(child), expected) << "not covered";
    auto image = CaptureAt(1, at);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  }
}

TEST_F(SettledCaptureTest, ATargetUnderAnotherWindowComesOutExactOnceRepainted) { CaptureCovered(false); }

TEST_F(SettledCaptureTest, ATargetUnderTheCapturingFormComesOutExactOnceRepainted) { CaptureCovered(true); }

}  // namespace
