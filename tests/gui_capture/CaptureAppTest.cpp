// The whole program: capture with the real pointer from the main window's
// "Get Control Image" button, then copy the view to the clipboard with the
// keyboard and read it back as another client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/gui_capture/CaptureDrive.h"

using namespace CaptureDrive;

namespace {

constexpr int TargetX = 1100, TargetY = 120;

class CaptureAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HandReference = Display.FontCursorImage(60);  // XC_hand2
    ClearClipboard();
    App = TTestProcess({OSTRANE_EXE}, "/tmp/ostrane-capture-app.log");
    MainWindow = Display.WaitForWindow("Ostrane");
    MainGeometry = Display.SteadyGeometry(MainWindow);
    // Drawn, so the program is past its start and takes input.
    ASSERT_TRUE(WaitUntil([&] { return ButtonLooksEnabled(480, 105); }, 10s, 50ms));
  }
  void TearDown() override { App.Stop(); }

  std::pair<int, int> CaptureButton() {
    return {MainGeometry.X + MainForm::CaptureButton.X, MainGeometry.Y + MainForm::CaptureButton.Y};
  }
  // The buttons across the top, by their left edge and width: black caption
  // text while enabled, grey while disabled.
  bool ButtonLooksEnabled(int left, int width) {
    return Display.ShowsDarkText({MainGeometry.X + left + 3, MainGeometry.Y + 8 + 3, width - 6, 19});
  }
  bool CopyAndSaveLookEnabled() { return ButtonLooksEnabled(200, 129) && ButtonLooksEnabled(96, 75); }

  // Drags from the capture button to the point, waits for the window to be
  // shown again after the copy (it is hidden for it) and copies the view
  // with the chord (the clipboard starts empty). The program handles the
  // chord only after the whole release, so the view holds the new capture.
  // A chord that reaches another window is pressed again until the
  // clipboard fills.
  std::optional<TTestImage> CaptureAndCopy(int x, int y, const std::string& chord = "Ctrl+C",
                                           const std::function<void()>& duringDrag = {}) {
    auto [bx, by] = CaptureButton();
    int maps = Display.MapCount(MainWindow);
    Drag(Display, MainWindow, bx, by, x, y, 1, duringDrag);
    std::optional<TTestImage> image;
    EXPECT_TRUE(WaitUntil(
        [&] {
          return Display.MapCount(MainWindow) > maps && Display.IsShown(MainWindow) &&
                 Display.Geometry(MainWindow) == MainGeometry;
        },
        10s, 50ms))
        << "the window was not shown again";
    image = CopiedView(chord);
    if (!image) {
      ADD_FAILURE() << "no image after the capture; focus on " << Display.ActiveWindow() << ", main window "
                    << MainWindow << ", shown " << Display.IsShown(MainWindow) << ", windows titled Ostrane "
                    << Display.FindWindows("Ostrane").size();
      SaveScreenshot(Display, std::string("app-capture-failed-") + (WithWindowManager() ? "wm" : "nowm"));
    }
    return image;
  }

  // The view through the program's Copy (the clipboard starts empty); the
  // chord is pressed again while it reaches another window.
  std::optional<TTestImage> CopiedView(const std::string& chord = "Ctrl+C") {
    std::optional<TTestImage> image;
    WaitUntil(
        [&] {
          Display.KeyChord(chord);
          return WaitUntil([&] { return (image = ReadClipboardImage()).has_value(); }, 2s, 100ms);
        },
        30s, 0ms);
    return image;
  }

  TTestDisplay Display;
  TCursorImage HandReference;
  TTestProcess App;
  TWindowId MainWindow = 0;
  TGeometry MainGeometry;
};

}  // namespace

TEST_F(CaptureAppTest, ACapturedChildReachesTheClipboardPixelForPixel) {
  TTarget target(Display, TargetX, TargetY);
  std::string mode = WithWindowManager() ? "wm" : "nowm";
  SaveScreenshot(Display, "app-before-capture-" + mode);
  auto [x, y] = ChildPoint(target, "target pattern");
  TGeometry during;
  TCursorImage cursor;
  EXPECT_FALSE(CopyAndSaveLookEnabled());
  // While the button is held: once the press got through, the form is a
  // strip and the pointer a hand.
  auto image = CaptureAndCopy(x, y, "Ctrl+C", [&] {
    WaitUntil(
        [&] {
          during = Display.Geometry(MainWindow).value_or(TGeometry{});
          cursor = Display.CurrentCursor();
          return during.Height < 10 && IsHandCursor(cursor, HandReference);
        },
        5s, 50ms);
  });
  SaveScreenshot(Display, "app-after-capture-" + mode);
  ASSERT_TRUE(image.has_value()) << "nothing on the clipboard";
  EXPECT_EQ(CountDifferentPixels(*image, ChildImage("target pattern")), 0u)
      << DescribeDifference(*image, ChildImage("target pattern"));
  // Both image formats other programs read, each with the same pixels.
  auto targets = ClipboardTargets();
  for (const char* format : {"image/png", "image/bmp"}) {
    EXPECT_NE(std::find(targets.begin(), targets.end(), format), targets.end()) << format;
    if (auto bytes = ReadClipboard(format)) {
      TTestImage decoded = std::string(format) == "image/png" ? DecodePng(*bytes) : DecodeBmp(*bytes);
      EXPECT_EQ(decoded, *image) << format;
    }
  }
  EXPECT_LT(during.Height, 10);
  EXPECT_TRUE(IsHandCursor(cursor, HandReference)) << "cursor \"" << cursor.Name << "\"";
  EXPECT_EQ(Display.Geometry(MainWindow).value(), MainGeometry);
  // A capture in the view enables Copy and Save, buttons and menu items alike.
  EXPECT_TRUE(WaitUntil([&] { return CopyAndSaveLookEnabled(); }, 3s, 50ms));

  // Ctrl+Insert copies as well: a second capture, of the red child.
  ClearClipboard();
  auto [rx, ry] = ChildPoint(target, "target red");
  auto red = CaptureAndCopy(rx, ry, "Ctrl+Insert");
  ASSERT_TRUE(red.has_value());
  EXPECT_EQ(*red, ChildImage("target red"));
}

TEST_F(CaptureAppTest, TheTitleBarGivesTheFrameAndTheDesktopTheScreen) {
  TTarget target(Display, TargetX, TargetY);
  TGeometry client = target.Geometry(target.Window);
  TGeometry frame = target.FrameGeometry();
  int y = WithWindowManager() ? (frame.Y + client.Y) / 2 : client.Y + client.Height - 5;
  auto whole = CaptureAndCopy(client.X + 5, y);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->Width, frame.Width);
  EXPECT_EQ(whole->Height, frame.Height);
  EXPECT_EQ(whole->Crop(client.X - frame.X + 20, client.Y - frame.Y + 20, 100, 60), ChildImage("target red"));

  ClearClipboard();
  auto screen = CaptureAndCopy(Display.ScreenWidth() - 20, Display.ScreenHeight() - 20);
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->Width, Display.ScreenWidth());
  EXPECT_EQ(screen->Height, Display.ScreenHeight());
  EXPECT_EQ(screen->Crop(client.X + 20, client.Y + 100, 160, 120), ChildImage("target pattern"));
}

TEST_F(CaptureAppTest, RightAndMiddleDragsLeaveTheViewEmpty) {
  TTarget target(Display, TargetX, TargetY);
  auto [bx, by] = CaptureButton();
  auto [x, y] = ChildPoint(target, "target red");
  for (int button : {3, 2}) {
    TGeometry during;
    Drag(Display, MainWindow, bx, by, x, y, button, [&] { during = Display.Geometry(MainWindow).value(); });
    EXPECT_EQ(during, MainGeometry) << "button " << button;
    Display.KeyChord("Escape");
  }
  Display.Activate(MainWindow);
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
  Display.KeyChord("Ctrl+C");
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
  EXPECT_FALSE(ReadClipboardImage().has_value()) << "the view stayed empty, so nothing was copied";
}

// Escape or a right press while the left button is held cancels: the form
// comes back to its size while the button is still down, and nothing is
// captured. A plain click, and a release over the program's own strip,
// capture nothing either: the view keeps its image each time.
TEST_F(CaptureAppTest, CancelledDragsAndClicksOnItselfKeepTheImage) {
  TTarget target(Display, TargetX, TargetY);
  auto [rx, ry] = ChildPoint(target, "target red");
  const std::optional<TTestImage> red = CaptureAndCopy(rx, ry);
  ASSERT_TRUE(red.has_value());
  ASSERT_EQ(*red, ChildImage("target red"));
  auto [bx, by] = CaptureButton();
  auto [px, py] = ChildPoint(target, "target pattern");
  auto shrunk = [&] { return Display.Geometry(MainWindow).value_or(TGeometry{}).Height < 10; };
  struct TCase {
    const char* Name;
    std::function<void()> DuringDrag;
  } cases[] = {
      {"Escape", [&] { Display.KeyChord("Escape"); }},
      {"right button",
       [&] {
         Display.PressButton(3);
         Display.ReleaseButton(3);
       }},
      {"release over the strip",
       [&] {
         // Its title bar under a window manager, its one row of client
         // area without.
         const TGeometry strip = Display.Geometry(MainWindow).value();
         Display.MovePointer(strip.X + 10, WithWindowManager() ? strip.Y - 5 : strip.Y);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearClipboard();
    const bool cancels = std::string(c.Name) != "release over the strip";
    bool wasShrunk = false, restoredWhileHeld = false;
    Drag(Display, MainWindow, bx, by, px, py, 1, [&] {
      wasShrunk = WaitUntil(shrunk, 5s, 20ms);
      c.DuringDrag();
      ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
      if (cancels)
        restoredWhileHeld = WaitUntil([&] { return Display.Geometry(MainWindow) == MainGeometry; }, 5s, 20ms);
    });
    EXPECT_TRUE(wasShrunk);
    EXPECT_TRUE(!cancels || restoredWhileHeld) << "the form keeps its strip after the cancel";
    ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(MainWindow) == MainGeometry; }, 10s, 50ms));
    SaveScreenshot(Display, std::string("app-gesture-") + c.Name);
    std::optional<TTestImage> kept = CopiedView();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, *red) << DescribeDifference(*kept, *red);
  }
  // A plain click on the button.
  ClearClipboard();
  Display.MovePointer(bx, by);
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
  Display.Click();
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
  EXPECT_TRUE(WaitUntil([&] { return Display.Geometry(MainWindow) == MainGeometry; }, 10s, 50ms));
  std::optional<TTestImage> kept = CopiedView();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, *red) << "a plain click took " << kept->Width << " x " << kept->Height;
}

// A maximized form is maximized again after the capture.
TEST_F(CaptureAppTest, AMaximizedFormComesBackMaximized) {
  if (!WithWindowManager()) GTEST_SKIP() << "maximizing is the window manager's";
  TTarget target(Display, TargetX, TargetY);
  const TGeometry normal = MainGeometry;
  Display.SetMaximized(MainWindow, true);
  ASSERT_TRUE(WaitUntil([&] { return Display.IsMaximized(MainWindow); }, 10s, 50ms));
  MainGeometry = Display.SteadyGeometry(MainWindow);
  ASSERT_GT(MainGeometry.Width, normal.Width);
  auto [rx, ry] = ChildPoint(target, "target red");
  const std::optional<TTestImage> red = CaptureAndCopy(rx, ry);
  ASSERT_TRUE(red.has_value());
  EXPECT_EQ(*red, ChildImage("target red"));
  EXPECT_TRUE(WaitUntil([&] { return Display.IsMaximized(MainWindow); }, 10s, 50ms)) << "_NET_WM_STATE lost";
  EXPECT_EQ(Display.SteadyGeometry(MainWindow), MainGeometry);
  SaveScreenshot(Display, "app-maximized-after-capture");
  // Made normal again, it takes the size it had before it was maximized.
  Display.SetMaximized(MainWindow, false);
  ASSERT_TRUE(WaitUntil([&] { return !Display.IsMaximized(MainWindow); }, 10s, 50ms));
  const TGeometry unmaximized = Display.SteadyGeometry(MainWindow);
  EXPECT_EQ(unmaximized.Width, normal.Width);
  EXPECT_EQ(unmaximized.Height, normal.Height);
}

namespace {

// Right-clicks the view and picks the item this far below the click.
void PickViewMenuItem(TTestDisplay& display, TWindowId window, const TGeometry& main, int itemY) {
  const int x = main.X + 300, y = main.Y + 200;
  display.MovePointer(x, y);
  display.Click(3);
  ASSERT_TRUE(display.WaitUntilHandled(window));
  std::this_thread::sleep_for(300ms);
  display.MovePointer(x + 40, y + itemY);
  std::this_thread::sleep_for(100ms);
  display.Click();
}

constexpr int CaptureIn3SecondsY = 80, CaptureIn10SecondsY = 102;

bool HoldsCountdownPixels(const TTestImage& image) {
  return std::count(image.Pixels.begin(), image.Pixels.end(), 0xFFD200u) > 0;
}

}  // namespace

#ifdef OSTRANE_QT_TARGET
// The countdown starts, the user opens another program's pop-up menu and
// points into it: at zero the capture takes the menu as the screen shows it,
// without a pixel of the countdown.
TEST_F(CaptureAppTest, ADelayedCaptureTakesAMenuOpenedDuringTheCountdown) {
  const std::string report = "/tmp/ostrane-delayed-menu-" + std::to_string(::getpid());
  TTestProcess qt({OSTRANE_QT_TARGET, "menu target", report, "1100,500"}, "/dev/null");
  const TGeometry target = Display.SteadyGeometry(Display.WaitForWindow("menu target"));
  const int maps = Display.MapCount(MainWindow);
  PickViewMenuItem(Display, MainWindow, MainGeometry, CaptureIn3SecondsY);
  ASSERT_TRUE(WaitUntil([&] { return !Display.IsShown(MainWindow); }, 3s, 20ms)) << "the form hides at once";
  Display.WaitForWindow("Ostrane countdown", 3s);
  // Beside the widgets, near the window's bottom right.
  const int x = target.X + target.Width - 60, y = target.Y + target.Height - 120;
  Display.MovePointer(x, y);
  Display.Click(3);
  std::this_thread::sleep_for(500ms);
  Display.MovePointer(x + 30, y + 12);  // onto the menu's first item
  std::this_thread::sleep_for(500ms);
  const TTestImage around = Display.ScreenArea({x - 20, y - 20, 400, 300});
  ASSERT_TRUE(WaitUntil(
      [&] { return Display.MapCount(MainWindow) > maps && Display.IsShown(MainWindow); }, 10s, 50ms))
      << "the window comes back after the capture";
  std::optional<TTestImage> image;
  ASSERT_TRUE(WaitUntil(
      [&] {
        Display.KeyChord("Ctrl+C");
        return WaitUntil([&] { return (image = ReadClipboardImage()).has_value(); }, 2s, 100ms);
      },
      20s, 0ms));
  EXPECT_FALSE(HoldsCountdownPixels(*image));
  ASSERT_GT(image->Width, 60);
  ASSERT_LT(image->Width, 380) << "the menu, not the window or the screen";
  ASSERT_LT(image->Height, 280);
  // The menu as it showed, its top-left corner at the click.
  EXPECT_EQ(*image, around.Crop(20, 20, image->Width, image->Height))
      << DescribeDifference(*image, around.Crop(20, 20, image->Width, image->Height));
}
#endif

// Escape during the countdown brings the window back with its image; the
// capture never comes.
TEST_F(CaptureAppTest, EscapeDuringTheCountdownKeepsTheImage) {
  TTarget target(Display, TargetX, TargetY);
  auto [x, y] = ChildPoint(target, "target red");
  auto red = CaptureAndCopy(x, y);
  ASSERT_TRUE(red.has_value());
  const int maps = Display.MapCount(MainWindow);
  PickViewMenuItem(Display, MainWindow, MainGeometry, CaptureIn10SecondsY);
  Display.WaitForWindow("Ostrane countdown", 3s);
  auto [px, py] = ChildPoint(target, "target pattern");
  Display.MovePointer(px, py);
  Display.KeyChord("Escape");
  ASSERT_TRUE(WaitUntil([&] { return Display.MapCount(MainWindow) > maps && Display.IsShown(MainWindow); }, 3s, 50ms));
  EXPECT_FALSE(Display.FindWindow("Ostrane countdown").has_value());
  ClearClipboard();
  std::optional<TTestImage> kept;
  ASSERT_TRUE(WaitUntil(
      [&] {
        Display.KeyChord("Ctrl+C");
        return WaitUntil([&] { return (kept = ReadClipboardImage()).has_value(); }, 2s, 100ms);
      },
      20s, 0ms));
  EXPECT_EQ(*kept, *red);
}
