// The whole program: the About box opened with F1 and from the image
// view's pop-up menu, its summary copied with Ctrl+C and Ctrl+Insert and
// read back as another client, and the ways it closes.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;

namespace {

const std::string UsageText =
    "Click the *Get Control Image* button and drag the mouse. Release to capture the selected control. To get an "
    "entire form, release on the window border. Otherwise, it gets just the target control.";

// The sizes of the window's desktop icon (_NET_WM_ICON), as xprop lists them.
std::vector<int> WindowIconSizes(TWindowId window) {
  const TCommandResult result = RunCommand({"xprop", "-id", std::to_string(window), "_NET_WM_ICON"});
  std::vector<int> sizes;
  const std::string marker = "Icon (";
  for (size_t at = result.Output.find(marker); at != std::string::npos; at = result.Output.find(marker, at + 1))
    sizes.push_back(std::atoi(result.Output.c_str() + at + marker.size()));
  return sizes;
}

std::string Mode() {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  return mode ? mode : "nowm";
}

class AboutAppTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(OSTRANE_EXE); }
  void Start(const std::string& exe) {
    Exe = exe;
    ClearClipboard();
    App = TTestProcess({exe}, "/tmp/ostrane-about-app.log");
    MainWindow = Display.WaitForWindow("Ostrane");
    WaitUntil([&] { return Display.IsShown(Display.TopLevelFrame(MainWindow)); });
    std::this_thread::sleep_for(500ms);
    MainGeometry = Display.Geometry(MainWindow).value();
    // Without a window manager the keyboard follows the pointer.
    Display.MovePointer(MainGeometry.X + 300, MainGeometry.Y + 250);
    Display.Activate(MainWindow);
    std::this_thread::sleep_for(200ms);
  }
  void TearDown() override { App.Stop(); }

  // The box's title: "About" and the executable's name without folder and
  // extension.
  std::string AboutTitle() const { return "About " + std::filesystem::path(Exe).stem().string(); }

  // Without a window manager nobody gives the focus back to the main window
  // once a box has gone, so it is given here.
  TWindowId OpenWithF1() {
    Display.Activate(MainWindow);
    std::this_thread::sleep_for(200ms);
    Display.KeyChord("F1");
    TWindowId box = Display.WaitForWindow(AboutTitle());
    std::this_thread::sleep_for(400ms);
    return box;
  }

  void ExpectClosedBy(const std::string& chordOrText, bool typed) {
    OpenWithF1();
    if (typed)
      Display.TypeText(chordOrText);
    else
      Display.KeyChord(chordOrText);
    EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle())) << chordOrText;
  }

  TTestDisplay Display;
  std::string Exe;
  TTestProcess App;
  TWindowId MainWindow = 0;
  TGeometry MainGeometry;
};

TEST_F(AboutAppTest, F1OpensExactlyOneAboutBoxAtItsDesignedSize) {
  TWindowId box = OpenWithF1();
  EXPECT_EQ(Display.WindowTitle(box), AboutTitle());
  auto geometry = Display.Geometry(box);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->Width, 298);
  EXPECT_EQ(geometry->Height, 213);
  SaveScreenshot(Display, "about-box-" + Mode());
  // Both windows show the program's icon in every size of its group.
  const std::vector<int> sizes = {16, 32, 48, 64, 128};
  EXPECT_EQ(WindowIconSizes(MainWindow), sizes);
  EXPECT_EQ(WindowIconSizes(box), sizes);
  // The box is modal: F1 again opens no second one.
  Display.KeyChord("F1");
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(Display.FindWindows(AboutTitle()).size(), 1u);
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle()));
  // One box per execution, every time.
  OpenWithF1();
  EXPECT_EQ(Display.FindWindows(AboutTitle()).size(), 1u);
}

void ExpectCopied(TTestDisplay& display, const std::string& expected) {
  for (const char* chord : {"Ctrl+C", "Ctrl+Insert"}) {
    SCOPED_TRACE(chord);
    ClearClipboard();
    display.KeyChord(chord);
    std::optional<std::string> text;
    WaitUntil([&] { return (text = ReadClipboardText()) && *text == expected; }, 3s, 100ms);
    EXPECT_EQ(text, expected);
  }
}

TEST_F(AboutAppTest, CopyShortcutsPutTheSummaryOnTheClipboard) {
  OpenWithF1();
  ExpectCopied(Display, "Ostrane v1.0.1.2\r\n\r\n" + UsageText + "\r\n \r\n");
}

// A copy of the program whose file has no resource section by that name:
// the box opens with empty version strings and copies " v" and the usage.
TEST_F(AboutAppTest, ProgramWithoutVersionInformation) {
  App.Stop();
  const std::string plain = "/tmp/ostrane-plain-" + Mode();
  const TCommandResult copy = RunCommand({"objcopy", "--rename-section", ".rsrc=.other", OSTRANE_EXE, plain});
  ASSERT_EQ(copy.Status, 0);
  Start(plain);
  OpenWithF1();
  ExpectCopied(Display, " v\r\n\r\n" + UsageText + "\r\n \r\n");
  SaveScreenshot(Display, "about-box-without-version-" + Mode());
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle()));
  App.Stop();
  std::filesystem::remove(plain);
}

TEST_F(AboutAppTest, EnterAndAnyCharacterOnTheOkButtonClose) {
  ExpectClosedBy("Return", false);
  ExpectClosedBy("KP_Enter", false);
  for (const char* typed : {"x", " ", "7"}) ExpectClosedBy(typed, true);
}

TEST_F(AboutAppTest, TheViewsMenuItemOpensIt) {
  Display.Click(3);
  std::this_thread::sleep_for(500ms);
  // The About item is the menu's last one.
  Display.KeyChord("Up");
  Display.KeyChord("Return");
  Display.WaitForWindow(AboutTitle());
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(Display.FindWindows(AboutTitle()).size(), 1u);
  SaveScreenshot(Display, "about-box-from-menu-" + Mode());
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle()));
}

}  // namespace
