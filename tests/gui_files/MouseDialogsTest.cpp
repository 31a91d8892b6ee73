// Every dialog and message box of the main window opened by a mouse click
// and used by mouse clicks alone: rows, the type box, Open, Save, Cancel
// and OK. A click's button kept the pointer while the dialog it opened
// ran, so the dialog took no click at all. Throughout, the toolkit never
// creates a PNG reader or writer (a preloaded trap records any): its icons
// are drawn, every PNG goes through the program's own codec.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/gui_capture/CaptureDrive.h"
#include "tests/gui_support/GuiSupport.h"
#include "tests/support/TestData.h"

using namespace GuiTest;
namespace fs = std::filesystem;

namespace {

using namespace GuiTest::MainForm;
// Client positions in the main window (its form description).
constexpr TPlace InView{300, 200};
// The About box's OK button, in its client area.
constexpr TPlace AboutOk{111 + 37, 180 + 12};
// The file dialog: the rows of its detail view from its top-left corner;
// its buttons and the type box from its bottom-right one.
constexpr int FirstRowX = 200, FirstRowY = 71, RowHeight = 18;
constexpr TPlace AcceptFromCorner{52, 51};
constexpr TPlace CancelFromCorner{52, 23};
constexpr TPlace TypeBoxFromCorner{380, 23};
constexpr int TypeItemHeight = 22;
// A message box's only button sits in its bottom-right corner too.
constexpr TPlace BoxButtonFromCorner{52, 23};
// The view's pop-up menu opens at the pointer; its items from there.
constexpr int MenuItemX = 40, MenuSaveY = 56, MenuAboutY = 238;

class MouseDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostranemouse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    // Sorted by name: the junk first, the picture second.
    std::ofstream(Folder / "a-notes.jpg") << "not a picture\n";
    fs::copy_file(PngSuiteFile("basn2c08.png"), Folder / "b-picture.png");
    Picture = DecodePng(FileContents(Folder / "b-picture.png"));
    // Started in the folder, so the dialogs list it; with settings of its
    // own, or the toolkit's dialog would start in the folder another run
    // visited last.
    fs::create_directory(Settings());
    App = TTestProcess(
        {"/bin/sh", "-c", "cd \"$0\" && XDG_CONFIG_HOME=\"$4\" LD_PRELOAD=\"$2\" OSTRANE_PNG_TRAP=\"$3\" exec \"$1\"",
         Folder.string(), OSTRANE_EXE, OSTRANE_PNG_CALL_TRAP, TrapLog(), Settings().string()},
        "/tmp/ostrane-mouse-dialogs.log");
    Window = Display.WaitForWindow("Ostrane", 20s);
    Client = Display.SteadyGeometry(Window);
  }
  void TearDown() override {
    App.Stop();
    EXPECT_EQ(FileContents(TrapLog()), "") << "the toolkit's PNG codec was used";
    fs::remove_all(Settings());
    if (!HasFailure()) fs::remove_all(Folder);
  }
  std::string TrapLog() const { return Folder.string() + ".png-calls"; }
  fs::path Settings() const { return Folder.string() + ".settings"; }

  void ClickAt(int x, int y, int button = 1) {
    Display.MovePointer(x, y);
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    Display.Click(button);
  }
  void ClickIn(const TGeometry& area, TPlace place) { ClickAt(area.X + place.X, area.Y + place.Y); }
  void ClickFromCorner(const TGeometry& area, TPlace place) {
    ClickAt(area.X + area.Width - place.X, area.Y + area.Height - place.Y);
  }

  // Waits for the window to show and keep its place; its geometry.
  TGeometry Opened(const std::string& title) {
    TWindowId window = Display.WaitForWindow(title, 20s);
    TGeometry geometry = Display.SteadyGeometry(window);
    // Laid out and painted before it is clicked.
    EXPECT_TRUE(Display.WaitUntilHandled(Window));
    return geometry;
  }
  TGeometry OpenedByClick(TPlace button, const std::string& title) {
    ClickIn(Client, button);
    return Opened(title);
  }
  ::testing::AssertionResult Gone(const std::string& title) {
    if (Display.WaitForWindowGone(title, 10s)) return ::testing::AssertionSuccess();
    SaveScreenshot(Display, "mouse-dialog-stuck-" + title);
    return ::testing::AssertionFailure() << title << " still shows after the click";
  }
  bool RowShowsName(const TGeometry& dialog, int row) {
    return Display.ShowsDarkText(
        {dialog.X + FirstRowX - 30, dialog.Y + FirstRowY + row * RowHeight - 6, 80, RowHeight - 6});
  }
  // The dialog reads the folder in the background: the row is clicked once
  // it lists a file, not while it is still empty.
  bool RowListed(const TGeometry& dialog, int row) {
    return WaitUntil([&] { return RowShowsName(dialog, row); }, 10s, 50ms);
  }
  void ClickRow(const TGeometry& dialog, int row) {
    ASSERT_TRUE(RowListed(dialog, row)) << "row " << row << " not listed";
    ClickAt(dialog.X + FirstRowX, dialog.Y + FirstRowY + row * RowHeight);
  }
  // Opens the view's pop-up menu by a right click and clicks an item.
  void ClickMenuItem(int itemY) {
    const int x = Client.X + InView.X, y = Client.Y + InView.Y;
    ClickAt(x, y, 3);
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    ClickAt(x + MenuItemX, y + itemY);
  }

  TTestImage ViewArea(int width, int height) {
    return Display.ScreenArea({Client.X + ViewOrigin.X, Client.Y + ViewOrigin.Y, width, height});
  }
  bool ViewShows(const TTestImage& image) {
    return WaitUntil([&] { return ViewArea(image.Width, image.Height) == image; }, 10s, 100ms);
  }
  // The picture opened by clicks alone: its row, then Open.
  void OpenPictureByClicks() {
    TGeometry dialog = OpenedByClick(OpenButton, "Open");
    ClickRow(dialog, 1);
    ClickFromCorner(dialog, AcceptFromCorner);
    ASSERT_TRUE(Gone("Open"));
    ASSERT_TRUE(ViewShows(Picture)) << DescribeDifference(ViewArea(Picture.Width, Picture.Height), Picture);
  }

  fs::path Folder;
  TTestImage Picture;
  TTestDisplay Display;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
};

TEST_F(MouseDialogsTest, OpenDialogTakesClicksOnTheTypeBoxRowsAndButtons) {
  // The type box: bitmaps only, so neither file is listed any more.
  TGeometry dialog = OpenedByClick(OpenButton, "Open");
  ASSERT_TRUE(RowListed(dialog, 0) && RowListed(dialog, 1));
  ClickFromCorner(dialog, TypeBoxFromCorner);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  ClickAt(dialog.X + dialog.Width - TypeBoxFromCorner.X,
          dialog.Y + dialog.Height - TypeBoxFromCorner.Y + 4 * TypeItemHeight);
  EXPECT_TRUE(WaitUntil([&] { return !RowShowsName(dialog, 0) && !RowShowsName(dialog, 1); }, 5s, 100ms))
      << SaveScreenshot(Display, "mouse-dialog-type-box");
  ClickFromCorner(dialog, CancelFromCorner);
  ASSERT_TRUE(Gone("Open"));
  EXPECT_TRUE(App.Running());

  // A row and Open.
  OpenPictureByClicks();
}

// Saturated pixels of the drawn icons' colours in an area: blue arrows and
// screens, yellow folders; captions are black or grey.
int ColouredPixels(const TTestImage& image) {
  int count = 0;
  for (uint32_t p : image.Pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    count += std::max({r, g, b}) - std::min({r, g, b}) > 80;
  }
  return count;
}

TEST_F(MouseDialogsTest, FileDialogShowsDrawnIcons) {
  TGeometry dialog = OpenedByClick(OpenButton, "Open");
  SaveScreenshot(Display, "mouse-dialog-icons");
  // The tool buttons beside "Look in:", the side bar and the rows.
  EXPECT_GT(ColouredPixels(Display.ScreenArea({dialog.X + dialog.Width - 170, dialog.Y + 10, 162, 24})), 40);
  EXPECT_GT(ColouredPixels(Display.ScreenArea({dialog.X + 10, dialog.Y + 44, 30, 50})), 40);
  ClickFromCorner(dialog, CancelFromCorner);
  ASSERT_TRUE(Gone("Open"));
}

TEST_F(MouseDialogsTest, MessageBoxesAfterOpenTakeTheirOkClick) {
  struct TCase {
    int Row;  // picked by a click, or -1: a name typed
    const char* Title;
  } cases[] = {{0, "Invalid file type"}, {-1, "File not found"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TGeometry dialog = OpenedByClick(OpenButton, "Open");
    if (c.Row >= 0) {
      ClickRow(dialog, c.Row);
    } else {
      // The name field, clicked, then the name typed.
      ClickAt(dialog.X + dialog.Width / 2, dialog.Y + dialog.Height - AcceptFromCorner.Y);
      Display.TypeText("missing");
    }
    ClickFromCorner(dialog, AcceptFromCorner);
    TGeometry box = Opened(c.Title);
    SaveScreenshot(Display, std::string("mouse-box-") + c.Title);
    ClickFromCorner(box, BoxButtonFromCorner);
    ASSERT_TRUE(Gone(c.Title));
    ASSERT_TRUE(WaitUntil([&] { return !Display.FindWindow("Open"); }, 5s));
  }
  // A damaged PNG: its own box, clicked away the same.
  std::string damaged = FileContents(Folder / "b-picture.png");
  damaged[29] ^= 0x55;  // the header chunk's CRC
  std::ofstream(Folder / "c-damaged.png", std::ios::binary) << damaged;
  TGeometry dialog = OpenedByClick(OpenButton, "Open");
  ClickRow(dialog, 2);
  ClickFromCorner(dialog, AcceptFromCorner);
  TGeometry box = Opened("Damaged file");
  ClickFromCorner(box, BoxButtonFromCorner);
  ASSERT_TRUE(Gone("Damaged file"));

  // The main window takes clicks again.
  OpenPictureByClicks();
}

TEST_F(MouseDialogsTest, SaveDialogFromTheButtonAndTheMenuTakesClicks) {
  OpenPictureByClicks();
  // Cancel writes nothing.
  TGeometry dialog = OpenedByClick(SaveButton, "Save As");
  ClickFromCorner(dialog, CancelFromCorner);
  ASSERT_TRUE(Gone("Save As"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2) << "Cancel saved nothing";

  // Save clicked at once takes the suggested name, of the image's time.
  dialog = OpenedByClick(SaveButton, "Save As");
  ClickFromCorner(dialog, AcceptFromCorner);
  ASSERT_TRUE(Gone("Save As"));
  std::optional<fs::path> suggested;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const auto& entry : fs::directory_iterator(Folder))
          if (entry.path().filename().string().starts_with("Ostrane 20")) suggested = entry.path();
        return suggested.has_value();
      },
      10s));
  const std::string name = suggested->filename().string();
  EXPECT_EQ(name.size(), std::string("Ostrane 2027-01-03 10-15-00.png").size()) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png");

  // From the menu: the suggestion replaced by the name typed into the
  // clicked field, then Save clicked.
  ClickMenuItem(MenuSaveY);
  dialog = Opened("Save As");
  ClickAt(dialog.X + dialog.Width / 2, dialog.Y + dialog.Height - AcceptFromCorner.Y);
  Display.KeyChord("Ctrl+a");
  Display.TypeText("saved");
  ClickFromCorner(dialog, AcceptFromCorner);
  ASSERT_TRUE(Gone("Save As"));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Folder / "saved.png"); }, 10s));
  ASSERT_TRUE(WaitUntil([&] { return FileContents(Folder / "saved.png").size() > 8; }, 5s));
  EXPECT_EQ(DecodePng(FileContents(Folder / "saved.png")), Picture);
}

TEST_F(MouseDialogsTest, AboutBoxFromTheMenuClosesByItsOkClick) {
  for (int round = 0; round < 2; ++round) {
    ClickMenuItem(MenuAboutY);
    TGeometry about = Opened("About Ostrane");
    ClickIn(about, AboutOk);
    ASSERT_TRUE(Gone("About Ostrane")) << "round " << round;
  }
}

TEST_F(MouseDialogsTest, CaptureWorksAfterDialogsWereUsed) {
  CaptureDrive::TTarget target(Display, 1100, 120);
  TGeometry dialog = OpenedByClick(OpenButton, "Open");
  ClickFromCorner(dialog, CancelFromCorner);
  ASSERT_TRUE(Gone("Open"));
  ClickMenuItem(MenuAboutY);
  ClickIn(Opened("About Ostrane"), AboutOk);
  ASSERT_TRUE(Gone("About Ostrane"));

  auto [x, y] = CaptureDrive::ChildPoint(target, "target pattern");
  const TGeometry before = Client;
  CaptureDrive::Drag(Display, Window, Client.X + CaptureButton.X, Client.Y + CaptureButton.Y, x, y, 1);
  ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window).value() == before; }, 15s));
  const TTestImage expected = CaptureDrive::ChildImage("target pattern");
  EXPECT_TRUE(ViewShows(expected)) << DescribeDifference(ViewArea(expected.Width, expected.Height), expected);
  // And the button still opens its dialog to a click.
  dialog = OpenedByClick(OpenButton, "Open");
  ClickFromCorner(dialog, CancelFromCorner);
  EXPECT_TRUE(Gone("Open"));
}

}  // namespace
