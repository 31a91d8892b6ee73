// The whole program: the About box opened with F1 and from the image
// view's pop-up menu, its summary copied with Ctrl+C and Ctrl+Insert and
// read back as another client, and the ways it closes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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

// Properties of a window as xprop prints them.
std::string WindowProperties(TWindowId window, const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"xprop", "-id", std::to_string(window)};
  argv.insert(argv.end(), names.begin(), names.end());
  return RunCommand(argv).Output;
}

// The numbers of "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x26, ...".
std::vector<unsigned long> MotifHints(TWindowId window) {
  const std::string text = WindowProperties(window, {"_MOTIF_WM_HINTS"});
  std::vector<unsigned long> values;
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return values;
  for (const char* at = text.c_str() + eq + 1; *at;) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 0);
    if (end == at) break;
    values.push_back(value);
    at = end;
    while (*at == ',' || *at == ' ') ++at;
  }
  return values;
}

// The viewable windows at the top of the tree, the pop-up menu among them
// once it shows.
size_t ShownTopLevels(TTestDisplay& display) {
  size_t shown = 0;
  for (TWindowId window : display.Children(display.Root())) shown += display.IsShown(window);
  return shown;
}

std::string Mode() {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  return mode ? mode : "nowm";
}

class AboutAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs of this test side by side keep their files apart.
    char pattern[] = "/tmp/ostrane-about-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    TempDir = pattern;
    Start(OSTRANE_EXE);
  }
  void Start(const std::string& exe) {
    Exe = exe;
    ClearClipboard();
    App = TTestProcess({exe}, TempDir + "/app.log");
    MainWindow = Display.WaitForWindow("Ostrane");
    WaitUntil([&] { return Display.IsShown(Display.TopLevelFrame(MainWindow)); });
    ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
    MainGeometry = Display.Geometry(MainWindow).value();
    // Without a window manager the keyboard follows the pointer.
    Display.MovePointer(MainGeometry.X + 300, MainGeometry.Y + 250);
    ActivateAndWait(MainWindow);
  }
  void TearDown() override {
    App.Stop();
    std::error_code ignored;
    if (!TempDir.empty()) std::filesystem::remove_all(TempDir, ignored);
  }

  bool IsActive(TWindowId window) {
    const TWindowId active = Display.ActiveWindow();
    return active == window || active == Display.TopLevelFrame(window);
  }
  // Keys typed before the window has the keyboard go elsewhere; on a loaded
  // machine that takes longer than any fixed pause.
  void ActivateAndWait(TWindowId window) {
    Display.Activate(window);
    WaitUntil([&] { return IsActive(window); }, 5s);
    EXPECT_TRUE(Display.WaitUntilHandled(MainWindow));
  }
  TWindowId WaitForAbout(const std::string& title) {
    const TWindowId box = Display.WaitForWindow(title);
    EXPECT_TRUE(WaitUntil([&] { return IsActive(box); }, 5s)) << "the About box did not take the keyboard";
    EXPECT_TRUE(Display.WaitUntilHandled(MainWindow));
    return box;
  }

  // The box's title: "About" and the executable's name without folder and
  // extension.
  // The name as the product name spells it when it is the product's.
  std::string AboutTitle() const {
    const std::string name = std::filesystem::path(Exe).stem().string();
    return "About " + (name == "ostrane" ? std::string("Ostrane") : name);
  }

  // Without a window manager nobody gives the focus back to the main window
  // once a box has gone, so it is given here.
  TWindowId OpenWithF1() {
    ActivateAndWait(MainWindow);
    Display.KeyChord("F1");
    return WaitForAbout(AboutTitle());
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
  std::string TempDir;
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
  // Fixed size, and neither minimise nor maximise asked for: the Motif
  // hints (flags, functions, decorations) leave out MWM_FUNC_MINIMIZE 0x8,
  // MWM_FUNC_MAXIMIZE 0x10, MWM_DECOR_MINIMIZE 0x20, MWM_DECOR_MAXIMIZE 0x40.
  const std::string normalHints = WindowProperties(box, {"WM_NORMAL_HINTS"});
  EXPECT_NE(normalHints.find("minimum size: 298 by 213"), std::string::npos) << normalHints;
  EXPECT_NE(normalHints.find("maximum size: 298 by 213"), std::string::npos) << normalHints;
  const std::vector<unsigned long> motif = MotifHints(box);
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[0] & 3u, 3u);
  EXPECT_EQ(motif[1] & 0x18u, 0u);
  EXPECT_EQ(motif[2] & 0x60u, 0u);
  EXPECT_NE(motif[2] & 0x08u, 0u);  // the title bar stays
  if (Display.HasWindowManager()) {
    // The window manager took it as a fixed-size box: neither resizing
    // nor maximising offered.
    const std::string actions = WindowProperties(box, {"_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  }
  // The box is modal: F1 again opens no second one.
  Display.KeyChord("F1");
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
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
    WaitUntil([&] { return (text = ReadClipboardText()) && *text == expected; }, 5s, 100ms);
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
  const std::string plain = TempDir + "/ostrane-plain";
  const TCommandResult copy = RunCommand({"objcopy", "--rename-section", ".rsrc=.other", OSTRANE_EXE, plain});
  ASSERT_EQ(copy.Status, 0);
  Start(plain);
  OpenWithF1();
  ExpectCopied(Display, " v\r\n\r\n" + UsageText + "\r\n \r\n");
  SaveScreenshot(Display, "about-box-without-version-" + Mode());
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle()));
}

// The caption takes the executable's file name without its folder and
// extension.
TEST_F(AboutAppTest, CaptionNamesTheExecutableWithoutFolderAndExtension) {
  App.Stop();
  const std::string renamed = TempDir + "/Ostrane.exe";
  std::filesystem::copy_file(OSTRANE_EXE, renamed);
  Start(renamed);
  Display.KeyChord("F1");
  const TWindowId box = WaitForAbout("About Ostrane");
  EXPECT_EQ(Display.WindowTitle(box), "About Ostrane");
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone("About Ostrane"));
  // Another name than the product's stays as the file has it.
  App.Stop();
  const std::string other = TempDir + "/grabber";
  std::filesystem::copy_file(OSTRANE_EXE, other);
  Start(other);
  Display.KeyChord("F1");
  EXPECT_EQ(Display.WindowTitle(WaitForAbout("About grabber")), "About grabber");
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone("About grabber"));
}

TEST_F(AboutAppTest, EnterAndAnyCharacterOnTheOkButtonClose) {
  ExpectClosedBy("Return", false);
  ExpectClosedBy("KP_Enter", false);
  // Keys that type control characters are characters too.
  ExpectClosedBy("Escape", false);
  ExpectClosedBy("BackSpace", false);
  for (const char* typed : {"x", " ", "7"}) ExpectClosedBy(typed, true);
}

TEST_F(AboutAppTest, TheViewsMenuItemOpensIt) {
  const size_t before = ShownTopLevels(Display);
  Display.Click(3);
  ASSERT_TRUE(WaitUntil([&] { return ShownTopLevels(Display) > before; }, 5s)) << "no pop-up menu";
  ASSERT_TRUE(Display.WaitUntilHandled(MainWindow));
  // The About item is the menu's last one.
  Display.KeyChord("Up");
  Display.KeyChord("Return");
  WaitForAbout(AboutTitle());
  EXPECT_EQ(Display.FindWindows(AboutTitle()).size(), 1u);
  SaveScreenshot(Display, "about-box-from-menu-" + Mode());
  Display.KeyChord("Return");
  EXPECT_TRUE(Display.WaitForWindowGone(AboutTitle()));
}

}  // namespace
