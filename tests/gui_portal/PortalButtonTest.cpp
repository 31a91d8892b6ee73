// The capture button where pixels come only through the desktop portal (as
// on GNOME), over the tests' own portal (tests/gui/with-portal.sh): the
// press opens the desktop's picker, the form hidden meanwhile and the
// window answering, and the picker's choice is the capture, in the view
// and on the clipboard. The mouse and keys go through XTest.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/controls/FormReader.h"
#include "tests/gui_portal/TestPortalState.h"
#include "tests/gui_support/GuiSupport.h"
#include "tests/gui_support/TestPing.h"

namespace {

using namespace GuiTest;

// Where the main window's description puts a control, in its client area.
std::optional<TGeometry> DescribedPlace(const TFormObject& object, const std::string& name, int left, int top) {
  for (const TFormObject& child : object.Children) {
    TGeometry place;
    for (const TFormProperty& p : child.Properties) {
      if (p.Name == "Left") place.X = left + p.Value.AsInt();
      if (p.Name == "Top") place.Y = top + p.Value.AsInt();
      if (p.Name == "Width") place.Width = p.Value.AsInt();
      if (p.Name == "Height") place.Height = p.Value.AsInt();
    }
    if (child.Name == name) return place;
    if (auto inner = DescribedPlace(child, name, place.X, place.Y)) return inner;
  }
  return std::nullopt;
}

TGeometry Described(const std::string& name) {
  std::ifstream file("app/Ostrane_frm.dfm");
  std::stringstream text;
  text << file.rdbuf();
  return DescribedPlace(ParseFormDescription(text.str()), name, 0, 0).value_or(TGeometry{});
}

TTestImage Picked() { return PortalPicture::Image(true); }

// The bound of a request, short for the silent portal.
constexpr int PortalWaitSeconds = 3;

class PortalButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Portal.Found()) << "run under tests/gui/with-portal.sh";
    Portal.Reset();
    ClearClipboard();
    App = TTestProcess({"env", "OSTRANE_PORTAL_WAIT=" + std::to_string(PortalWaitSeconds), OSTRANE_EXE},
                       "/tmp/ostrane-portal-button.log");
    Window = Display.WaitForWindow("Ostrane");
    Client = Display.SteadyGeometry(Window);
    Display.MapCount(Window);
  }
  void TearDown() override { App.Stop(); }

  void PressCaptureButton() {
    const TGeometry button = Described("nbGetWindowsHandleButton1");
    Display.MovePointer(Client.X + button.CenterX(), Client.Y + button.CenterY());
    Display.Click();
  }
  bool ViewShows(const TTestImage& image) {
    const TGeometry view = Described("Image1");
    return WaitUntil(
        [&] {
          return Display.ScreenArea({Client.X + view.X, Client.Y + view.Y, image.Width, image.Height}) == image;
        },
        10s, 50ms);
  }
  std::optional<TTestImage> Copied() {
    Display.Activate(Window);
    Display.KeyChord("Ctrl+C");
    std::optional<TTestImage> copied;
    WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 5s, 100ms);
    return copied;
  }
  // The press's whole round: the form away and back.
  bool ShownAgain() {
    return WaitUntil([&] { return Display.MapCount(Window) >= 1 && Display.IsShown(Window); }, 10s, 50ms);
  }

  TTestPortalState Portal;
  TTestDisplay Display;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
};

TEST_F(PortalButtonTest, ThePickersChoiceIsTheCaptureInTheViewAndOnTheClipboard) {
  PressCaptureButton();
  ASSERT_TRUE(ShownAgain());
  EXPECT_TRUE(ViewShows(Picked()));
  SaveScreenshot(Display, "portal-button-pick");
  auto copied = Copied();
  ASSERT_TRUE(copied) << "nothing on the clipboard";
  EXPECT_EQ(CountDifferentPixels(*copied, Picked()), 0u) << DescribeDifference(*copied, Picked());
  EXPECT_EQ(Portal.Requests(), "interactive=1 modal=1\n");
  EXPECT_TRUE(Portal.LeftFiles().empty());
  EXPECT_EQ(Display.FindWindows("Ostrane").size(), 1u) << "a message where none was due";
}

// The pop-up menu's "Capture in 3 Seconds" takes the whole screen there:
// no pointer position over other programs' windows to go by.
TEST_F(PortalButtonTest, ADelayedCaptureTakesTheWholeScreen) {
  const TGeometry view = Described("Image1");
  const int x = Client.X + view.X + 300, y = Client.Y + view.Y + 150;
  Display.MovePointer(x, y);
  Display.Click(3);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  std::this_thread::sleep_for(300ms);
  // The item under "Save", as the menu lays it out.
  Display.MovePointer(x + 40, y + 80);
  std::this_thread::sleep_for(100ms);
  Display.Click();
  ASSERT_TRUE(WaitUntil([&] { return !Portal.Requests().empty(); }, 10s, 50ms));
  EXPECT_EQ(Portal.Requests(), "interactive=0 modal=1\n");
  ASSERT_TRUE(ShownAgain());
  EXPECT_TRUE(ViewShows(PortalPicture::Image(false)));
}

// A cancel in the picker is quiet: the form back, the last capture kept.
TEST_F(PortalButtonTest, ACancelInThePickerKeepsTheLastCapture) {
  PressCaptureButton();
  ASSERT_TRUE(ShownAgain());
  ASSERT_TRUE(ViewShows(Picked()));
  Portal.Answer("cancel");
  PressCaptureButton();
  ASSERT_TRUE(WaitUntil([&] { return Display.MapCount(Window) >= 2 && Display.IsShown(Window); }, 10s, 50ms));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Display.FindWindows("Ostrane").size(), 1u) << "a message after a cancel";
  EXPECT_TRUE(ViewShows(Picked()));
  EXPECT_EQ(Portal.Requests(), "interactive=1 modal=1\ninteractive=1 modal=1\n");
}

// While the request is open the form is hidden (so never in the picker's
// image) and the window keeps answering; a portal that never answers is
// given up on at the bound, with a message, and its request closed.
TEST_F(PortalButtonTest, ASilentPortalIsGivenUpOnWhileTheWindowAnswers) {
  Portal.Answer("silent");
  TPingProbe ping(Window);
  PressCaptureButton();
  ASSERT_TRUE(WaitUntil([&] { return !Portal.Requests().empty(); }, 5s, 20ms));
  EXPECT_FALSE(Display.IsShown(Window)) << "the form shows while the picker is open";
  std::this_thread::sleep_for(std::chrono::seconds(PortalWaitSeconds) / 2);
  EXPECT_LT(ping.LongestWait(), 500ms);
  ASSERT_TRUE(WaitUntil([&] { return Display.FindWindows("Ostrane").size() == 2; }, 10s))
      << "no message box titled Ostrane";
  EXPECT_TRUE(Display.IsShown(Window));
  EXPECT_NE(Portal.Requests().find("closed\n"), std::string::npos) << Portal.Requests();
  TWindowId box = 0;
  for (TWindowId window : Display.FindWindows("Ostrane"))
    if (window != Window) box = window;
  EXPECT_TRUE(WaitUntil(
      [&] {
        Display.Activate(box);
        Display.KeyChord("Return");
        return WaitUntil([&] { return Display.FindWindows("Ostrane").size() == 1; }, 1s);
      },
      10s, 0ms));
  EXPECT_TRUE(App.Running());
}

}  // namespace
