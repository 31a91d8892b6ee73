// The main window driven like a user: the keyboard and the mouse through
// XTest, the clipboard through another client (xclip), the screen's pixels
// for what the window shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/controls/FormReader.h"
#include "tests/gui_support/GuiSupport.h"

using namespace GuiTest;

namespace {

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The controls' bounds as the main window's description gives them.
std::map<std::string, TBounds> DescribedBounds(const TFormObject& object) {
  std::map<std::string, TBounds> bounds;
  for (const TFormObject& child : object.Children) {
    TBounds b;
    for (const TFormProperty& p : child.Properties) {
      if (p.Name == "Left") b.Left = p.Value.AsInt();
      if (p.Name == "Top") b.Top = p.Value.AsInt();
      if (p.Name == "Width") b.Width = p.Value.AsInt();
      if (p.Name == "Height") b.Height = p.Value.AsInt();
    }
    bounds[child.Name] = b;
    for (auto& [name, inner] : DescribedBounds(child)) bounds[name] = inner;
  }
  return bounds;
}

TFormObject MainDescription() {
  std::ifstream file("app/Ostrane_frm.dfm");
  std::stringstream text;
  text << file.rdbuf();
  return ParseFormDescription(text.str());
}

// Every pixel tells where it is: x's low byte in red, y's in green, their
// high bits in blue.
TTestImage CoordinatePattern(int width, int height) {
  TTestImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.At(x, y) = uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t(x >> 8) | uint32_t(y >> 8) << 4;
  return image;
}

std::pair<int, int> CoordinateOf(uint32_t pixel) {
  return {int((pixel >> 16) & 0xFF) | int(pixel & 0xF) << 8, int((pixel >> 8) & 0xFF) | int((pixel >> 4) & 0xF) << 8};
}

std::string Mode() {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  return mode ? mode : "wm";
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearClipboard();
    Bounds = DescribedBounds(MainDescription());
    App = TTestProcess({OSTRANE_EXE}, "/tmp/ostrane-main-window.log");
    Window = Display.WaitForWindow("Ostrane");
    Client = Display.SteadyGeometry(Window);
    // Drawn, so the program is past its start and takes input.
    ASSERT_TRUE(WaitUntil([&] { return LooksEnabled("Open_UIButton"); }, 10s, 50ms));
    Display.Activate(Window);
    WaitUntil(
        [&] { return Display.ActiveWindow() == Window || Display.ActiveWindow() == Display.TopLevelFrame(Window); },
        2s);
  }
  void TearDown() override { App.Stop(); }

  // The view's pixels at its top-left corner.
  TTestImage ViewArea(int width, int height) {
    const TBounds& image = Bounds.at("Image1");
    const TBounds& panel = Bounds.at("Panel1");
    return Display.ScreenArea({Client.X + panel.Left + image.Left, Client.Y + panel.Top + image.Top, width, height});
  }

  // A button shows black caption text while enabled and grey while disabled.
  bool LooksEnabled(const std::string& name) {
    const TBounds& b = Bounds.at(name);
    return Display.ShowsDarkText({Client.X + b.Left + 3, Client.Y + b.Top + 3, b.Width - 6, b.Height - 6});
  }
  // The lines of dark (enabled) text in an area: runs of rows holding dark
  // pixels. A pop-up menu over the empty part of the view shows one per
  // enabled item; disabled items and separators are grey.
  int DarkTextLines(const TGeometry& area) {
    TTestImage shot = Display.ScreenArea(area);
    int lines = 0;
    bool previous = false;
    for (int y = 0; y < shot.Height; ++y) {
      bool dark = false;
      for (int x = 0; x < shot.Width && !dark; ++x) {
        uint32_t pixel = shot.At(x, y);
        dark = ((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && (pixel & 0xFF) < 0x50;
      }
      if (dark && !previous) ++lines;
      previous = dark;
    }
    return lines;
  }
  // Opens the view's pop-up menu at the point and returns the number of
  // enabled items it shows, once at least `atLeast` show.
  int OpenPopupMenu(int x, int y, int atLeast) {
    Display.MovePointer(x, y);
    Display.Click(3);
    TGeometry menu{x + 1, y + 1, 260, 252};
    WaitUntil([&] { return DarkTextLines(menu) >= atLeast; }, 5s, 50ms);
    return DarkTextLines(menu);
  }
  // Every button of the row drawn whole at its described place: across the
  // middle row and down a column near the left edge, the first and last
  // pixels that are not the form's face are the button's edges.
  void ExpectButtonsWhole(const TGeometry& client) {
    TTestImage shot = Display.ScreenArea(client);
    uint32_t face = shot.At(2, 40);
    for (const char* name : {"Open_UIButton", "Save_UIButton", "CopyToClipboard_UIButton",
                             "ReadFromClipboard_UIButton", "nbGetWindowsHandleButton1"}) {
      const TBounds& b = Bounds.at(name);
      int y = b.Top + b.Height / 2, x = b.Left + 4;
      int first = -1, last = -1, top = -1, bottom = -1;
      for (int i = b.Left - 4; i < b.Left + b.Width + 4; ++i)
        if (shot.At(i, y) != face) (first < 0 ? first : last) = i, last = i;
      for (int j = b.Top - 4; j < b.Top + b.Height + 4; ++j)
        if (shot.At(x, j) != face) (top < 0 ? top : bottom) = j, bottom = j;
      EXPECT_EQ(first, b.Left) << name;
      EXPECT_EQ(last, b.Left + b.Width - 1) << name;
      EXPECT_EQ(top, b.Top) << name;
      EXPECT_EQ(bottom, b.Top + b.Height - 1) << name;
    }
  }
  // The view's panel from its described top down to the client's bottom
  // and across its whole width: the raised bevel's light top and left edges,
  // its dark right and bottom ones, the form's face just above it.
  void ExpectPanelFills(const TGeometry& client) {
    TTestImage shot = Display.ScreenArea(client);
    const int top = Bounds.at("Panel1").Top, right = client.Width - 1, bottom = client.Height - 1;
    const uint32_t face = shot.At(2, 40), light = shot.At(1, top), dark = shot.At(right, bottom);
    EXPECT_NE(light, face);
    EXPECT_NE(dark, face);
    EXPECT_NE(light, dark);
    for (int x : {1, client.Width / 2, right - 1}) {
      EXPECT_EQ(shot.At(x, top - 1), face) << x;
      EXPECT_EQ(shot.At(x, top), light) << x;
      EXPECT_EQ(shot.At(x, bottom), dark) << x;
    }
    for (int y : {top + 1, (top + bottom) / 2, bottom - 1}) {
      EXPECT_EQ(shot.At(0, y), light) << y;
      EXPECT_EQ(shot.At(right, y), dark) << y;
    }
  }
  // The part of a coordinate pattern the view shows at 1:1: the image point
  // at its top-left corner, the page's size up to where the pattern stops
  // (a scroll bar or the image's end), and whether all of it is exact.
  struct TPage {
    int X = -1, Y = -1, Width = 0, Height = 0;
    bool Exact = false;
  };
  TPage ShownPage(const TTestImage& image) {
    EXPECT_TRUE(Display.WaitUntilHandled(Window));
    const TBounds& view = Bounds.at("Image1");
    TTestImage shot = ViewArea(view.Width, view.Height);
    TPage page;
    std::tie(page.X, page.Y) = CoordinateOf(shot.At(0, 0));
    while (page.Width < shot.Width && CoordinateOf(shot.At(page.Width, 0)) == std::pair{page.X + page.Width, page.Y})
      ++page.Width;
    while (page.Height < shot.Height &&
           CoordinateOf(shot.At(0, page.Height)) == std::pair{page.X, page.Y + page.Height})
      ++page.Height;
    page.Exact = shot.Crop(0, 0, page.Width, page.Height) == image.Crop(page.X, page.Y, page.Width, page.Height);
    return page;
  }
  // Pastes the image from another client, once the clipboard held none.
  void PasteImage(const TTestImage& image) {
    ClearClipboard();
    ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", false));
    {
      auto owner = PutClipboardImagePng(image);
      ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
      Press("Ctrl+V");
      ASSERT_TRUE(ViewShows(image.Crop(0, 0, std::min(image.Width, 500), std::min(image.Height, 300))));
    }
    ClearClipboard();
  }
  // A click into the view gives it the keyboard.
  void FocusView() {
    const TBounds& view = Bounds.at("Image1");
    Display.MovePointer(Client.X + Bounds.at("Panel1").Left + view.Left + 20,
                        Client.Y + Bounds.at("Panel1").Top + view.Top + 20);
    Display.Click();
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
  }
  // Presses the button at the point, moves by (dx, dy) in steps, releases.
  void Drag(int button, int x, int y, int dx, int dy) {
    Display.MovePointer(x, y);
    Display.PressButton(button);
    for (int i = 1; i <= 5; ++i) Display.MovePointer(x + dx * i / 5, y + dy * i / 5);
    Display.ReleaseButton(button);
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
  }
  // The bounds of these waits are only safety nets: they end as soon as the
  // screen shows the state, which on a loaded machine may take seconds (a
  // clipboard owner asked what it offers, a large image fetched and decoded).
  bool BecomesEnabled(const std::string& name, bool enabled) {
    return WaitUntil([&] { return LooksEnabled(name) == enabled; }, 10s, 50ms);
  }

  void Press(const std::string& chord) {
    Display.KeyChord(chord);
    EXPECT_TRUE(Display.WaitUntilHandled(Window));
  }
  void ClickButton(const std::string& name) {
    const TBounds& b = Bounds.at(name);
    Display.MovePointer(Client.X + b.Left + b.Width / 2, Client.Y + b.Top + b.Height / 2);
    Display.Click();
    EXPECT_TRUE(Display.WaitUntilHandled(Window));
  }
  bool ViewShows(const TTestImage& image) {
    return WaitUntil([&] { return ViewArea(image.Width, image.Height) == image; }, 10s, 50ms);
  }

  TTestDisplay Display;
  std::map<std::string, TBounds> Bounds;
  TTestProcess App;
  TWindowId Window = 0;
  TGeometry Client;
};

}  // namespace

TEST_F(MainWindowTest, LayoutFollowsTheDescription) {
  SaveScreenshot(Display, "main-window-empty-" + Mode());
  TFormObject form = MainDescription();
  int width = 0, height = 0;
  for (const TFormProperty& p : form.Properties) {
    if (p.Name == "Width") width = p.Value.AsInt();
    if (p.Name == "Height") height = p.Value.AsInt();
  }
  // The outer size was designed with a frame of 8 x 34 pixels; the window
  // manager draws its own, the client area keeps the designed size.
  EXPECT_EQ(Client.Width, width - 8);
  EXPECT_EQ(Client.Height, height - 34);

  ExpectButtonsWhole(Client);
  // The panel: raised bevel, taking the client area under the buttons.
  const TBounds& panel = Bounds.at("Panel1");
  EXPECT_EQ(panel.Top + panel.Height, Client.Height);
  EXPECT_EQ(panel.Width, Client.Width);
  ExpectPanelFills(Client);
}

TEST_F(MainWindowTest, ViewFollowsEveryResizeAndTheWindowKeepsItsButtons) {
  // Large: the panel's bevel runs along the new right and bottom edges.
  Display.MoveResize(Window, 40, 40, 1400, 1000);
  ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window)->Width == 1400; }, 5s));
  TGeometry large = Display.SteadyGeometry(Window);
  ASSERT_EQ(large.Width, 1400);
  ASSERT_EQ(large.Height, 1000);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  SaveScreenshot(Display, "main-window-1400x1000-" + Mode());
  ExpectPanelFills(large);
  ExpectButtonsWhole(large);

  // The smallest size keeps the button row whole and a strip of the view.
  const TBounds& last = Bounds.at("nbGetWindowsHandleButton1");
  const TBounds& panel = Bounds.at("Panel1");
  const auto minimum = Display.MinSizeHint(Window);
  ASSERT_TRUE(minimum);
  EXPECT_EQ(minimum->first, last.Left + last.Width + Bounds.at("Open_UIButton").Left);
  EXPECT_EQ(minimum->second, panel.Top + 2 * last.Height);
  // Asked for less, a window manager stops at the minimum.
  Display.MoveResize(Window, 40, 40, 120, 80);
  if (Mode() != "nowm") {
    ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window)->Width == minimum->first; }, 5s));
    TGeometry small = Display.SteadyGeometry(Window);
    EXPECT_EQ(small.Width, minimum->first);
    EXPECT_EQ(small.Height, minimum->second);
  }
  Display.MoveResize(Window, 40, 40, minimum->first, minimum->second);
  ASSERT_TRUE(WaitUntil([&] { return Display.Geometry(Window)->Height == minimum->second; }, 5s));
  TGeometry small = Display.SteadyGeometry(Window);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  SaveScreenshot(Display, "main-window-minimum-" + Mode());
  ExpectPanelFills(small);
  ExpectButtonsWhole(small);
}

TEST_F(MainWindowTest, EmptyViewCopiesNothingAndDisablesCopyAndSave) {
  auto text = PutClipboardText("keep me");
  EXPECT_FALSE(LooksEnabled("CopyToClipboard_UIButton"));
  EXPECT_FALSE(LooksEnabled("Save_UIButton"));
  EXPECT_FALSE(LooksEnabled("ReadFromClipboard_UIButton"));
  EXPECT_TRUE(LooksEnabled("Open_UIButton"));
  EXPECT_TRUE(LooksEnabled("nbGetWindowsHandleButton1"));
  Press("Ctrl+C");
  Press("Ctrl+Insert");
  ClickButton("CopyToClipboard_UIButton");
  EXPECT_EQ(ReadClipboardText().value_or(""), "keep me");
  EXPECT_FALSE(ClipboardOffers("image/png"));
  // Pasting text changes nothing either.
  Press("Ctrl+V");
  Press("Shift+Insert");
  EXPECT_FALSE(LooksEnabled("CopyToClipboard_UIButton"));
}

TEST_F(MainWindowTest, PasteIsEnabledExactlyWhileTheClipboardHoldsAnImage) {
  TTestImage image = SeededPattern(60, 40, 1);
  {
    auto owner = PutClipboardImagePng(image);
    EXPECT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
  }
  ClearClipboard();
  EXPECT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", false));
  {
    auto owner = PutClipboardImageBmp(image);
    EXPECT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
    ClickButton("ReadFromClipboard_UIButton");
    EXPECT_TRUE(ViewShows(image)) << DescribeDifference(ViewArea(image.Width, image.Height), image);
  }
  ClearClipboard();
  EXPECT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", false));
}

TEST_F(MainWindowTest, PastedImageFromAnotherClientIsShownAndCopiedBack) {
  TTestImage image = SeededPattern(90, 50, 2);
  {
    auto owner = PutClipboardImagePng(image);
    ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
    Press("Ctrl+V");
    EXPECT_TRUE(ViewShows(image)) << DescribeDifference(ViewArea(image.Width, image.Height), image);
  }
  EXPECT_TRUE(BecomesEnabled("CopyToClipboard_UIButton", true));
  EXPECT_TRUE(LooksEnabled("Save_UIButton"));
  SaveScreenshot(Display, "main-window-pasted-" + Mode());
  ClearClipboard();
  Press("Ctrl+C");
  ASSERT_TRUE(WaitUntil([] { return ClipboardOffers("image/png"); }, 3s));
  // Both offered types hold the image, for programs that read either.
  auto png = ReadClipboard("image/png");
  auto bmp = ReadClipboard("image/bmp");
  ASSERT_TRUE(png && bmp);
  EXPECT_EQ(DecodePng(*png), image);
  EXPECT_EQ(DecodeBmp(*bmp), image);
}

TEST_F(MainWindowTest, InsertChordsWorkLikeCtrlCAndCtrlV) {
  TTestImage image = SeededPattern(33, 21, 3);
  {
    auto owner = PutClipboardImagePng(image);
    ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
    Press("Shift+Insert");
    EXPECT_TRUE(ViewShows(image));
  }
  ClearClipboard();
  ASSERT_TRUE(BecomesEnabled("CopyToClipboard_UIButton", true));
  Press("Ctrl+Insert");
  std::optional<TTestImage> copied;
  ASSERT_TRUE(WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 3s, 100ms));
  EXPECT_EQ(*copied, image);
}

TEST_F(MainWindowTest, LargeImageScrollsByKeysWheelAndDragAndIsCopiedWhole) {
  const TTestImage image = CoordinatePattern(1920, 1080);
  PasteImage(image);
  EXPECT_EQ(ShownPage(image).X, 0);
  FocusView();
  // Keys: the corners, then a line, a page and the ends of the columns.
  Press("Ctrl+End");
  TPage page = ShownPage(image);
  EXPECT_TRUE(page.Exact);
  EXPECT_GT(page.Width, 600);
  EXPECT_GT(page.Height, 350);
  EXPECT_EQ(page.X, image.Width - page.Width);
  EXPECT_EQ(page.Y, image.Height - page.Height);
  SaveScreenshot(Display, "main-window-scrolled-" + Mode());
  Press("Ctrl+Home");
  EXPECT_EQ(ShownPage(image).X, 0);
  EXPECT_EQ(ShownPage(image).Y, 0);
  Press("Right");
  Press("Down");
  const TPage line = ShownPage(image);
  EXPECT_GT(line.X, 0);
  EXPECT_GT(line.Y, 0);
  Press("Next");
  EXPECT_GT(ShownPage(image).Y, line.Y + page.Height / 2);
  Press("End");
  EXPECT_EQ(ShownPage(image).Y, image.Height - page.Height);
  EXPECT_EQ(ShownPage(image).X, line.X);
  Press("Home");
  EXPECT_EQ(ShownPage(image).Y, 0);
  Press("Left");
  EXPECT_EQ(ShownPage(image).X, 0);

  // The wheel scrolls down, with Shift to the right.
  const TBounds& view = Bounds.at("Image1");
  const int centreX = Client.X + Bounds.at("Panel1").Left + view.Left + 300;
  const int centreY = Client.Y + Bounds.at("Panel1").Top + view.Top + 200;
  Display.MovePointer(centreX, centreY);
  for (int i = 0; i < 20; ++i) Display.Click(5);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  EXPECT_EQ(ShownPage(image).Y, image.Height - page.Height);
  EXPECT_EQ(ShownPage(image).X, 0);
  Display.PressKey("Shift");
  for (int i = 0; i < 30; ++i) Display.Click(5);
  Display.ReleaseKey("Shift");
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  page = ShownPage(image);
  EXPECT_TRUE(page.Exact);
  EXPECT_EQ(page.X, image.Width - page.Width);
  EXPECT_EQ(page.Y, image.Height - page.Height);

  // Dragged with the middle button, and with the left one while Space is
  // held, the image follows the pointer.
  Press("Ctrl+Home");
  Drag(2, centreX, centreY, -150, -100);
  EXPECT_EQ(ShownPage(image).X, 150);
  EXPECT_EQ(ShownPage(image).Y, 100);
  Display.PressKey("space");
  Drag(1, centreX, centreY, 50, 30);
  Display.ReleaseKey("space");
  EXPECT_EQ(ShownPage(image).X, 100);
  EXPECT_EQ(ShownPage(image).Y, 70);

  // The copy is the whole image; the next image starts at its top-left.
  ClearClipboard();
  Press("Ctrl+C");
  std::optional<TTestImage> copied;
  ASSERT_TRUE(WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 5s, 100ms));
  EXPECT_EQ(*copied, image);
  const TTestImage next = CoordinatePattern(1000, 800);
  PasteImage(next);
  EXPECT_EQ(ShownPage(next).X, 0);
  EXPECT_EQ(ShownPage(next).Y, 0);
}

// A capture of the whole screen (a release on the empty desktop), whose
// background is a coordinate pattern, scrolled to its corner shows the
// screen's corner pixel for pixel.
TEST_F(MainWindowTest, ScreenCaptureScrolledToItsCornerShowsTheScreenExactly) {
  const TTestImage screen = CoordinatePattern(Display.ScreenWidth(), Display.ScreenHeight());
  const std::string background = "/tmp/ostrane-main-window-root-" + std::to_string(getpid()) + ".png";
  SavePng(screen, background);
  TTestProcess({"display", "-window", "root", background}).WaitExit(10s);
  std::remove(background.c_str());
  ASSERT_EQ(Display.ScreenArea({1800, 1000, 50, 50}), screen.Crop(1800, 1000, 50, 50));

  const TBounds& button = Bounds.at("nbGetWindowsHandleButton1");
  const int fromX = Client.X + button.Left + button.Width / 2, fromY = Client.Y + button.Top + button.Height / 2;
  const int toX = Display.ScreenWidth() - 40, toY = Display.ScreenHeight() - 40;
  Display.MovePointer(fromX, fromY);
  Display.PressButton(1);
  for (int i = 1; i <= 10; ++i) {
    Display.MovePointer(fromX + (toX - fromX) * i / 10, fromY + (toY - fromY) * i / 10);
    std::this_thread::sleep_for(30ms);
  }
  Display.ReleaseButton(1);
  ASSERT_TRUE(WaitUntil([&] { return Display.IsShown(Window); }, 5s));
  Client = Display.SteadyGeometry(Window);
  ASSERT_TRUE(WaitUntil([&] { return ShownPage(screen).Exact && ShownPage(screen).Width > 600; }, 5s, 100ms))
      << "the view does not show the screen";
  FocusView();
  Press("Ctrl+End");
  const TPage page = ShownPage(screen);
  EXPECT_TRUE(page.Exact);
  EXPECT_EQ(page.X, screen.Width - page.Width);
  EXPECT_EQ(page.Y, screen.Height - page.Height);
  SaveScreenshot(Display, "main-window-screen-capture-corner-" + Mode());
  TTestProcess({"xsetroot", "-solid", "black"}).WaitExit(10s);
}

TEST_F(MainWindowTest, ZoomShowsSquarePixelsShrinksSmoothlyAndFits) {
  const TTestImage image = CoordinatePattern(300, 200);
  PasteImage(image);
  FocusView();
  // 2x: every image pixel a square of four view pixels, by key and by the
  // wheel with Ctrl.
  const auto showsDoubled = [&] {
    TTestImage shot = ViewArea(600, 400);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x)
        if (shot.At(x, y) != image.At(x / 2, y / 2)) return false;
    return true;
  };
  Press("Ctrl+equal");
  EXPECT_TRUE(WaitUntil(showsDoubled, 3s, 50ms));
  SaveScreenshot(Display, "main-window-zoom-200-" + Mode());
  Press("Ctrl+0");
  EXPECT_TRUE(ViewShows(image));
  Display.PressKey("Ctrl");
  Display.Click(4);
  Display.ReleaseKey("Ctrl");
  EXPECT_TRUE(WaitUntil(showsDoubled, 3s, 50ms));
  Press("Ctrl+0");
  EXPECT_TRUE(ViewShows(image));

  // Reduced to a half, one-pixel checks come out as their mean grey.
  TTestImage checks(200, 100);
  for (int y = 0; y < checks.Height; ++y)
    for (int x = 0; x < checks.Width; ++x) checks.At(x, y) = (x + y) % 2 ? 0xFFFFFF : 0x000000;
  PasteImage(checks);
  Press("Ctrl+minus");
  Press("Ctrl+minus");
  const auto grey = [](uint32_t pixel) {
    for (int shift : {0, 8, 16})
      if (((pixel >> shift) & 0xFF) < 0x60 || ((pixel >> shift) & 0xFF) > 0xA0) return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        TTestImage shot = ViewArea(90, 40);
        return std::all_of(shot.Pixels.begin(), shot.Pixels.end(), grey);
      },
      3s, 50ms))
      << std::hex << ViewArea(1, 1).At(0, 0);
  SaveScreenshot(Display, "main-window-zoom-50-" + Mode());

  // Fit: a large image whole in the view, without bars, from the pop-up
  // menu and from the key.
  // Its upper half one colour, its lower half another: the reduced image
  // keeps its way up.
  TTestImage large(1920, 1080, 0x3366CC);
  std::fill(large.Pixels.begin() + large.Pixels.size() / 2, large.Pixels.end(), 0xCC6633);
  // The zoom stays for the next image: back to 1:1 first.
  Press("Ctrl+0");
  PasteImage(large);
  const TBounds& view = Bounds.at("Image1");
  const int fittedHeight = (1080 * view.Width + 960) / 1920;
  const auto fitted = [&] {
    TTestImage shot = ViewArea(view.Width, view.Height);
    return shot.At(0, 0) == 0x3366CC && shot.At(view.Width - 1, fittedHeight / 2 - 2) == 0x3366CC &&
           shot.At(0, fittedHeight / 2 + 2) == 0xCC6633 && shot.At(view.Width - 1, fittedHeight - 2) == 0xCC6633 &&
           shot.At(view.Width - 1, fittedHeight + 2) != 0xCC6633 && shot.At(1, view.Height - 1) != 0xCC6633;
  };
  const int menuX = Client.X + Bounds.at("Panel1").Left + view.Left + 200;
  const int menuY = Client.Y + Bounds.at("Panel1").Top + view.Top + 100;
  OpenPopupMenu(menuX, menuY, 10);
  // From the bottom: "About...", then "Fit".
  Press("Up");
  Press("Up");
  Press("Return");
  EXPECT_TRUE(WaitUntil(fitted, 3s, 50ms)) << "Fit from the menu";
  SaveScreenshot(Display, "main-window-fit-" + Mode());
  Press("Ctrl+0");
  EXPECT_FALSE(WaitUntil(fitted, 500ms, 50ms));
  Press("Ctrl+9");
  EXPECT_TRUE(WaitUntil(fitted, 3s, 50ms)) << "Fit from the key";
  // The copy is the image, not what the view shows.
  ClearClipboard();
  Press("Ctrl+C");
  std::optional<TTestImage> copied;
  ASSERT_TRUE(WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 5s, 100ms));
  EXPECT_EQ(*copied, large);
}

TEST_F(MainWindowTest, PopupMenuFollowsTheActionsAndCopiesThroughThem) {
  int x = Client.X + 300, y = Client.Y + 200;
  // Empty view, no image on the clipboard: only the delayed captures,
  // "Include Pointer" and "About..." are enabled.
  EXPECT_EQ(OpenPopupMenu(x, y, 4), 4);
  SaveScreenshot(Display, "main-window-popup-empty-" + Mode());
  // Closed with Escape, it opens again at the next right click (one that
  // is not a double click).
  for (int round = 0; round < 2; ++round) {
    Press("Escape");
    ASSERT_TRUE(WaitUntil([&] { return DarkTextLines({x + 1, y + 1, 260, 252}) == 0; }, 3s, 50ms));
    ASSERT_TRUE(Display.WaitUntilHandled(Window));
    // What is waited for here is time itself: a right click within the
    // double-click interval of the last one would count as its second.
    std::this_thread::sleep_for(600ms);
    if (round == 0) {
      EXPECT_EQ(OpenPopupMenu(x, y, 4), 4) << "opened again";
    }
  }

  TTestImage image = SeededPattern(40, 40, 5);
  {
    auto owner = PutClipboardImagePng(image);
    ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
    Press("Ctrl+V");
    ASSERT_TRUE(ViewShows(image));
  }
  ClearClipboard();
  ASSERT_TRUE(BecomesEnabled("CopyToClipboard_UIButton", true));
  ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", false));
  // "Copy", "Save", the three capture items, the four zoom commands and
  // "About..." now; "Paste" stays grey.
  EXPECT_EQ(OpenPopupMenu(x, y, 10), 10);
  SaveScreenshot(Display, "main-window-popup-" + Mode());
  // The first item, "Copy", just below and right of the pointer.
  Display.MovePointer(x + 20, y + 10);
  ASSERT_TRUE(Display.WaitUntilHandled(Window));
  Display.Click();
  std::optional<TTestImage> copied;
  ASSERT_TRUE(WaitUntil([&] { return (copied = ReadClipboardImage()).has_value(); }, 3s, 100ms));
  EXPECT_EQ(*copied, image);
}

TEST_F(MainWindowTest, FailingHandlerShowsTheMessageBoxAndTheProgramCarriesOn) {
  {
    TClipboardOwner owner("image/png", "this is not a PNG file");
    ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
    Press("Ctrl+V");
    ASSERT_TRUE(WaitUntil([&] { return Display.FindWindows("Ostrane").size() == 2; }, 5s))
        << "no message box titled Ostrane";
    TWindowId box = 0;
    for (TWindowId window : Display.FindWindows("Ostrane"))
      if (window != Window) box = window;
    TGeometry boxArea = Display.SteadyGeometry(box);
    ASSERT_TRUE(WaitUntil([&] { return Display.ShowsDarkText(boxArea); }, 5s, 50ms));
    SaveScreenshot(Display, "main-window-error-" + Mode());
    // Return closes it once it has the focus; asked again until it does.
    EXPECT_TRUE(WaitUntil(
        [&] {
          Display.Activate(box);
          Press("Return");
          return WaitUntil([&] { return Display.FindWindows("Ostrane").size() == 1; }, 1s);
        },
        10s, 0ms));
  }
  EXPECT_TRUE(App.Running());
  TTestImage image = SeededPattern(30, 30, 6);
  auto owner = PutClipboardImagePng(image);
  Display.Activate(Window);
  ASSERT_TRUE(BecomesEnabled("ReadFromClipboard_UIButton", true));
  Press("Ctrl+V");
  EXPECT_TRUE(ViewShows(image));
}
