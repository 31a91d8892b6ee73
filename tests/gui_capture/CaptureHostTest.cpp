// The capture button driven with the real pointer on a virtual display: a
// form holding only the button writes every new bitmap to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/gui_capture/CaptureDrive.h"

using namespace CaptureDrive;
namespace fs = std::filesystem;

namespace {

constexpr const char* HostTitle = "Ostrane capture host";
constexpr int TargetX = 900, TargetY = 120;

class CaptureHostTest : public ::testing::Test {
 protected:
  void SetUp() override { HandReference = Display.FontCursorImage(60); }  // XC_hand2

  void StartHost(bool hide = true) {
    char dir[] = "/tmp/ostrane-capture-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    OutDir = dir;
    std::vector<std::string> argv = {OSTRANE_CAPTURE_HOST, OutDir};
    if (!hide) argv.push_back("--no-hide");
    Host = TTestProcess(argv, OutDir + "/host.log");
    HostWindow = Display.WaitForWindow(HostTitle);
    HostGeometry = Display.SteadyGeometry(HostWindow);
    ASSERT_TRUE(HostButtonDrawn(Display, HostGeometry));
  }
  // Holds the drag until the press got through: the pointer shows the hand
  // (and, when hide is set, the form is a strip); records what showed.
  void WhileHeld(bool shrinks, TGeometry& during, TCursorImage& cursor) {
    WaitUntil(
        [&] {
          during = Display.Geometry(HostWindow).value_or(TGeometry{});
          cursor = Display.CurrentCursor();
          return IsHandCursor(cursor, HandReference) && (!shrinks || during.Height < 10);
        },
        5s, 50ms);
  }
  void TearDown() override {
    Host.Stop();
    if (!OutDir.empty()) fs::remove_all(OutDir);
  }

  std::pair<int, int> ButtonCenter() {
    return {HostGeometry.X + MainForm::CaptureButton.X, HostGeometry.Y + MainForm::CaptureButton.Y};
  }

  // The n-th captured image, once the host wrote it.
  std::optional<TTestImage> Capture(int n, std::chrono::milliseconds timeout = 10000ms) {
    return HostCapture(OutDir, n, timeout);
  }

  // Drags from the capture button to the point and returns the capture.
  std::optional<TTestImage> CaptureAt(int n, int x, int y, const std::function<void()>& duringDrag = {}) {
    auto [bx, by] = ButtonCenter();
    Drag(Display, HostWindow, bx, by, x, y, 1, duringDrag);
    return Capture(n);
  }

  TTestDisplay Display;
  TCursorImage HandReference;
  TTestProcess Host;
  TWindowId HostWindow = 0;
  TGeometry HostGeometry;
  std::string OutDir;
};

}  // namespace

TEST_F(CaptureHostTest, ReleasingOnAChildCapturesExactlyThatChild) {
  TTarget target(Display, TargetX, TargetY);
  StartHost();
  int n = 0;
  for (const char* name : {"target red", "target pattern", "target blue", "target yellow", "target bordered"}) {
    auto [x, y] = ChildPoint(target, name);
    auto image = CaptureAt(++n, x, y);
    ASSERT_TRUE(image.has_value()) << name;
    EXPECT_EQ(CountDifferentPixels(*image, ChildImage(name)), 0u)
        << name << ": " << DescribeDifference(*image, ChildImage(name));
  }
}

TEST_F(CaptureHostTest, DuringTheDragTheFormShrinksAndTheHandShows) {
  TTarget target(Display, TargetX, TargetY);
  StartHost();
  SaveScreenshot(Display, std::string("host-before-") + (WithWindowManager() ? "wm" : "nowm"));
  auto [x, y] = ChildPoint(target, "target green");
  TGeometry during;
  TCursorImage cursor;
  auto image = CaptureAt(1, x, y, [&] {
    WhileHeld(true, during, cursor);
    SaveScreenshot(Display, std::string("host-during-") + (WithWindowManager() ? "wm" : "nowm"));
  });
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image, ChildImage("target green"));
  EXPECT_LT(during.Height, 10) << "client height while dragging";
  EXPECT_LT(during.Width, HostGeometry.Width);
  RecordProperty("cursor_during_drag", cursor.Name);
  EXPECT_TRUE(IsHandCursor(cursor, HandReference))
      << "cursor \"" << cursor.Name << "\" " << cursor.Width << "x" << cursor.Height;
  // After the release: the old size, shown again, the default cursor.
  EXPECT_TRUE(WaitUntil([&] { return Display.Geometry(HostWindow).value() == HostGeometry; }, 3s));
  EXPECT_TRUE(Display.IsShown(HostWindow));
  EXPECT_FALSE(IsHandCursor(Display.CurrentCursor(), HandReference));
  SaveScreenshot(Display, std::string("host-after-") + (WithWindowManager() ? "wm" : "nowm"));
}

TEST_F(CaptureHostTest, ReleasingOnTheFrameCapturesTheWholeWindow) {
  TTarget target(Display, TargetX, TargetY);
  StartHost();
  TGeometry client = target.Geometry(target.Window);
  TGeometry frame = target.FrameGeometry();
  // With a window manager the title bar; without one the top-level's own
  // background, which is all the frame there is.
  int x = client.X + 5, y = WithWindowManager() ? (frame.Y + client.Y) / 2 : client.Y + client.Height - 5;
  if (WithWindowManager()) {
    ASSERT_LT(frame.Y, client.Y);
  }
  auto image = CaptureAt(1, x, y);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->Width, frame.Width);
  ASSERT_EQ(image->Height, frame.Height);
  TTestImage inside = image->Crop(client.X - frame.X, client.Y - frame.Y, client.Width, client.Height);
  TTestImage onScreen = Display.ScreenArea(client);
  EXPECT_EQ(CountDifferentPixels(inside, onScreen), 0u) << DescribeDifference(inside, onScreen);
  EXPECT_EQ(inside.Crop(20, 20, 100, 60), ChildImage("target red"));
}

TEST_F(CaptureHostTest, ReleasingOnTheEmptyDesktopCapturesTheWholeScreen) {
  TTarget target(Display, TargetX, TargetY);
  StartHost();
  auto image = CaptureAt(1, Display.ScreenWidth() - 20, Display.ScreenHeight() - 20);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->Width, Display.ScreenWidth());
  ASSERT_EQ(image->Height, Display.ScreenHeight());
  TGeometry frame = target.FrameGeometry();
  TTestImage got = image->Crop(frame.X, frame.Y, frame.Width, frame.Height);
  TTestImage client = image->Crop(target.Geometry(target.Window).X, target.Geometry(target.Window).Y, 420, 300);
  EXPECT_EQ(client.Crop(20, 100, 160, 120), ChildImage("target pattern"));
  // The bottom-right corner is bare desktop on both.
  TGeometry corner{Display.ScreenWidth() - 100, Display.ScreenHeight() - 100, 100, 100};
  EXPECT_EQ(image->Crop(corner.X, corner.Y, 100, 100), Display.ScreenArea(corner));
}

TEST_F(CaptureHostTest, RightAndMiddleButtonsCaptureNothing) {
  TTarget target(Display, TargetX, TargetY);
  StartHost();
  auto [bx, by] = ButtonCenter();
  auto [x, y] = ChildPoint(target, "target red");
  for (int button : {3, 2}) {
    TGeometry during;
    TCursorImage cursor;
    Drag(Display, HostWindow, bx, by, x, y, button, [&] {
      during = Display.Geometry(HostWindow).value();
      cursor = Display.CurrentCursor();
    });
    EXPECT_EQ(during, HostGeometry) << "button " << button;
    EXPECT_FALSE(IsHandCursor(cursor, HandReference)) << "button " << button;
    // Away from a pop-up menu the right button may have opened.
    Display.KeyChord("Escape");
  }
  EXPECT_FALSE(Capture(1, 800ms).has_value());
  EXPECT_EQ(Display.Geometry(HostWindow).value(), HostGeometry);
}

TEST_F(CaptureHostTest, WithoutHideWindowTheFormKeepsItsSize) {
  TTarget target(Display, TargetX, TargetY);
  StartHost(false);
  auto [x, y] = ChildPoint(target, "target pattern");
  TGeometry during;
  TCursorImage cursor;
  // Once the hand shows, the press got through: the size stays all the same.
  auto image = CaptureAt(1, x, y, [&] { WhileHeld(false, during, cursor); });
  EXPECT_EQ(during, HostGeometry);
  EXPECT_TRUE(IsHandCursor(cursor, HandReference));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image, ChildImage("target pattern"));
  EXPECT_TRUE(WaitUntil([&] { return Display.IsShown(HostWindow); }, 2s));
}
