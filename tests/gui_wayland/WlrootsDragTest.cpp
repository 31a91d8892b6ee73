// The capture button in a wlroots session: the program on XWayland, a
// native Wayland GTK 3 program of known widgets beside it (and for a while
// a Qt 6 one, native and on XWayland), the drag made
// with the compositor's virtual pointer, the result read from the
// clipboard after Ctrl+C and compared with grim's screenshot of the place.
// Run at the output's scale 1 and (further entries in CMakeLists.txt) 2
// and 1.5, where images come in device pixels and sway's rectangles in
// layout ones.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/gui_support/GuiSupport.h"

namespace {

using namespace GuiTest;

const char* const TargetTitle = "Wayland GTK Target";
constexpr int OutputWidth = 1280, OutputHeight = 800;

struct TBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Geometry() const {
    return std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" + std::to_string(Height);
  }
  // In device pixels: from the one whose middle lies inside, the size's
  // fraction dropped.
  TBox Scaled(double scale) const {
    return {int(std::lround(X * scale)), int(std::lround(Y * scale)), int(Width * scale), int(Height * scale)};
  }
};

TBox BoxOf(const QJsonObject& box) {
  return {box["x"].toInt(), box["y"].toInt(), box["width"].toInt(), box["height"].toInt()};
}

// Where sway shows a window: its surface and its frame.
struct TShown {
  TBox Client, Frame;
};

bool FindShown(const QJsonObject& node, const QString& title, TShown& found) {
  if (node["name"].toString() == title && node["nodes"].toArray().isEmpty()) {
    TBox rect = BoxOf(node["rect"].toObject()), inner = BoxOf(node["window_rect"].toObject());
    int bar = node["deco_rect"].toObject()["height"].toInt();
    found = {{rect.X + inner.X, rect.Y + inner.Y, inner.Width, inner.Height},
             {rect.X, rect.Y - bar, rect.Width, rect.Height + bar}};
    return true;
  }
  for (const char* list : {"nodes", "floating_nodes"})
    for (const QJsonValue& child : node[list].toArray())
      if (FindShown(child.toObject(), title, found)) return true;
  return false;
}

std::optional<TShown> Shown(const std::string& title) {
  TCommandResult tree = RunCommand({"swaymsg", "-t", "get_tree"});
  TShown shown;
  QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(tree.Output)).object();
  if (!FindShown(root, QString::fromStdString(title), shown)) return std::nullopt;
  return shown;
}

void Sway(const std::string& command) { RunCommand({"swaymsg", command}); }

class WlrootsDragTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string report = "/tmp/ostrane-wlroots-drag-" + std::to_string(getpid());
    Target = std::make_unique<TTestProcess>(
        std::vector<std::string>{"env", "GDK_BACKEND=wayland", OSTRANE_GTK_TARGET, TargetTitle, report});
    Program = std::make_unique<TTestProcess>(std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", OSTRANE_EXE});
    WaitUntil([&] { return std::filesystem::exists(report) && Shown("Ostrane"); }, 10s);
    std::ifstream places(report);
    std::string name;
    TBox box;
    while (places >> name >> box.X >> box.Y >> box.Width >> box.Height) Widgets[name] = box;
    std::filesystem::remove(report);
    Sway("[title=\"" + std::string(TargetTitle) + "\"] move absolute position 700 300");
    TCommandResult outputs = RunCommand({"swaymsg", "-t", "get_outputs"});
    QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(outputs.Output)).array();
    if (!list.isEmpty()) Scale = list[0].toObject()["scale"].toDouble(1);
    // The target counts its buffer's pixels; sway gives a client its
    // output's scale rounded up, and places it in layout pixels.
    for (auto& [name, box] : Widgets)
      box = {box.X / Toolkit(), box.Y / Toolkit(), box.Width / Toolkit(), box.Height / Toolkit()};
  }
  static void TearDownTestSuite() {
    Program.reset();
    Target.reset();
  }

  void SetUp() override {
    ASSERT_FALSE(Widgets.empty()) << "the target did not show";
    WaitUntil([&] {
      auto target = Shown(TargetTitle);
      return target && target->Frame.X == 700 && target->Frame.Y == 300;
    });
    Window = *Shown(TargetTitle);
  }

  // Floating at the output's corner, at its first size. sway shows a window
  // that was hidden and shown again (as the form is for each copy) as a new
  // window, tiled unless told otherwise, and sized as it was last shown.
  static void PlaceProgram() {
    Sway("[title=\"^Ostrane$\"] floating enable, resize set width 733 px height 522 px, move absolute position 0 0");
    WaitUntil([] {
      auto program = Shown("Ostrane");
      return program && program->Frame.X == 0 && program->Frame.Y == 0 && program->Frame.Width == 733;
    });
    std::this_thread::sleep_for(200ms);
  }

  // grim's picture of the place while the target has the focus, as it has
  // when the button takes it; taken after the drag, with the pointer still
  // resting where it was released. At a fractional scale grim resamples a
  // part of an output: the place is cut from its picture of the whole.
  TTestImage Expected(const TBox& box, const std::string& focused = TargetTitle) {
    Sway("[title=\"" + focused + "\"] focus");
    std::this_thread::sleep_for(300ms);
    std::string path = "/tmp/ostrane-wlroots-drag-" + std::to_string(getpid()) + ".png";
    const bool whole = Scale == std::floor(Scale);
    TCommandResult grim = RunCommand(whole ? std::vector<std::string>{"grim", "-g", box.Geometry(), path}
                                           : std::vector<std::string>{"grim", path});
    EXPECT_EQ(grim.Status, 0) << grim.Errors;
    TTestImage image = grim.Status == 0 ? LoadPngFile(path) : TTestImage();
    std::filesystem::remove(path);
    if (whole) return image;
    const TBox device = box.Scaled(Scale);
    return image.Crop(device.X, device.Y, device.Width, device.Height);
  }
  static int Toolkit() { return int(std::ceil(Scale)); }

  // Presses the button, travels to the point and releases there; then
  // copies the capture to the clipboard and reads it.
  // The program floats first unless it is to stay in its tile.
  std::optional<TTestImage> Drag(int x, int y, bool floating = true) {
    if (floating) PlaceProgram();
    auto program = Shown("Ostrane");
    EXPECT_TRUE(program);
    if (!program) return std::nullopt;
    ProgramFrame = program->Frame;
    // The button, as the form lays it out, in the middle.
    Button = {program->Client.X + 480 + 52, program->Client.Y + 8 + 12};
    const std::string size[] = {std::to_string(OutputWidth), std::to_string(OutputHeight)};
    auto at = [](int px, int py) { return "move:" + std::to_string(px) + "," + std::to_string(py); };
    TCommandResult drag = RunCommand(
        {OSTRANE_VIRTUAL_POINTER, size[0], size[1], at(Button.first, Button.second), "wait:200", "down", "wait:300",
         at((Button.first + x) / 2, (Button.second + y) / 2), "wait:100", at(x, y), "wait:400", "up"},
        "", 10s);
    EXPECT_EQ(drag.Status, 0) << drag.Errors;
    // The form shows again, active, once the copy is done.
    std::this_thread::sleep_for(1500ms);
    return Copied();
  }

  // The form's image, through Ctrl+C and the clipboard.
  static std::optional<TTestImage> Copied() {
    RunCommand({"xdotool", "search", "--name", "^Ostrane$", "windowactivate", "--sync"});
    RunCommand({"xdotool", "key", "ctrl+c"});
    std::optional<TTestImage> image;
    WaitUntil([&] { return (image = ReadClipboardImage()).has_value(); }, 3s, 100ms);
    return image;
  }

  static inline std::unique_ptr<TTestProcess> Target, Program;
  static inline std::map<std::string, TBox> Widgets;
  static inline double Scale = 1;
  TBox ProgramFrame;
  std::pair<int, int> Button;
  TShown Window;
};

TEST_F(WlrootsDragTest, AReleaseTakesWhatIsThere) {
  TBox press = Widgets["button"];
  press.X += Window.Client.X;
  press.Y += Window.Client.Y;
  // The frame's colours follow the focus, which sway may not have moved to
  // the target by the copy: a frame is compared by its content.
  struct TCase {
    const char* Name;
    int X, Y;
    TBox Taken, Compared;
  } cases[] = {
      {"a button of the program, through the accessibility bus", press.X + 10, press.Y + 10, press, press},
      {"the title bar the compositor draws: the window with its frame", Window.Frame.X + 300, Window.Frame.Y + 8,
       Window.Frame, Window.Client},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = Drag(c.X, c.Y);
    ASSERT_TRUE(image) << "nothing on the clipboard";
    TTestImage expected = Expected(c.Compared);
    const TBox taken = c.Taken.Scaled(Scale), compared = c.Compared.Scaled(Scale);
    ASSERT_EQ(image->Width, taken.Width);
    ASSERT_EQ(image->Height, taken.Height);
    TTestImage part = image->Crop(compared.X - taken.X, compared.Y - taken.Y, compared.Width, compared.Height);
    EXPECT_EQ(CountDifferentPixels(part, expected), 0u) << DescribeDifference(part, expected);
  }
}

// A release on a button of a native Qt 6 program and of an XWayland one
// takes that button, each program shown where the GTK one is, above it.
TEST_F(WlrootsDragTest, AReleaseTakesButtonsOfOtherPrograms) {
  struct TCase {
    const char* Title;
    const char* Platform;
    bool Native;
  } cases[] = {
      {"Wayland Qt Target", "QT_QPA_PLATFORM=wayland", true},
      {"XWayland Qt Target", "QT_QPA_PLATFORM=xcb", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const std::string report = "/tmp/ostrane-wlroots-qt-" + std::to_string(getpid());
    TTestProcess qt({"env", c.Platform, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", OSTRANE_QT_TARGET, c.Title, report});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report) && Shown(c.Title); }, 10s));
    // An X11 program reports again, from its new place, once moved.
    if (!c.Native) std::filesystem::remove(report);
    Sway("[title=\"" + std::string(c.Title) + "\"] floating enable, move absolute position 700 300");
    std::optional<TShown> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = Shown(c.Title)) && shown->Frame.X == 700 && shown->Frame.Y == 300; }));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }, 5s));
    std::map<std::string, TBox> widgets;
    std::ifstream places(report);
    std::string name;
    TBox box;
    // Native: relative to the window, in the buffer's pixels; on X11 in the
    // X screen's, which are sway's layout pixels.
    const int toolkit = c.Native ? Toolkit() : 1;
    while (places >> name >> box.X >> box.Y >> box.Width >> box.Height)
      widgets[name] = {box.X / toolkit, box.Y / toolkit, box.Width / toolkit, box.Height / toolkit};
    std::filesystem::remove(report);
    TBox press = widgets["button"];
    if (c.Native) {
      press.X += shown->Client.X;
      press.Y += shown->Client.Y;
    }
    auto image = Drag(press.X + 10, press.Y + 10);
    ASSERT_TRUE(image) << "nothing on the clipboard";
    TTestImage expected = Expected(press, c.Title);
    EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  }
}

// At the countdown's end a delayed capture takes what a release where the
// pointer rests would take: sway tells no client where the pointer is, so
// the program has to find out for itself.
TEST_F(WlrootsDragTest, ADelayedCaptureTakesWhatThePointerRestsOn) {
  TBox press = Widgets["button"];
  press.X += Window.Client.X;
  press.Y += Window.Client.Y;
  PlaceProgram();
  auto program = Shown("Ostrane");
  ASSERT_TRUE(program);
  // The view's pop-up menu, its "Capture in 3 Seconds" item, then onto the
  // target's button until the countdown has ended; grim's picture of the
  // button is taken meanwhile, the button lit under the pointer as at the end.
  const int x = program->Client.X + 300, y = program->Client.Y + 200;
  auto at = [](int px, int py) { return "move:" + std::to_string(px) + "," + std::to_string(py); };
  TTestProcess steps({OSTRANE_VIRTUAL_POINTER, std::to_string(OutputWidth), std::to_string(OutputHeight), at(x, y),
                      "wait:200", "right-down", "right-up", "wait:500", at(x + 30, y + 70), "wait:100",
                      at(x + 40, y + 80), "wait:300", "down", "up", "wait:300", at(press.X + 10, press.Y + 10),
                      "wait:4500"});
  std::this_thread::sleep_for(2500ms);
  std::string path = "/tmp/ostrane-wlroots-delayed-" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(RunCommand({"grim", "-g", press.Geometry(), path}).Status, 0);
  const TTestImage expected = LoadPngFile(path);
  std::filesystem::remove(path);
  ASSERT_EQ(steps.WaitExit(10s), 0);
  ASSERT_TRUE(WaitUntil([] { return Shown("Ostrane").has_value(); }, 5s)) << "the form comes back";
  std::this_thread::sleep_for(500ms);
  auto image = Copied();
  ASSERT_TRUE(image) << "nothing on the clipboard";
  EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
}

// Escape during the drag ends it: no capture, the last one stays, and the
// form is back at its size.
TEST_F(WlrootsDragTest, EscapeCancelsTheDrag) {
  TBox press = Widgets["button"];
  press.X += Window.Client.X;
  press.Y += Window.Client.Y;
  auto before = Drag(press.X + 10, press.Y + 10);
  ASSERT_TRUE(before) << "nothing on the clipboard";
  PlaceProgram();
  auto at = [](int px, int py) { return "move:" + std::to_string(px) + "," + std::to_string(py); };
  TTestProcess drag({OSTRANE_VIRTUAL_POINTER, std::to_string(OutputWidth), std::to_string(OutputHeight),
                     at(Button.first, Button.second), "wait:200", "down", "wait:300", at(Window.Frame.X + 300, 200),
                     "wait:100", at(Window.Frame.X + 300, Window.Frame.Y + 8), "wait:1500", "up"});
  std::this_thread::sleep_for(1000ms);
  RunCommand({"xdotool", "key", "Escape"});
  EXPECT_EQ(drag.WaitExit(5s), 0);
  std::this_thread::sleep_for(500ms);
  auto program = Shown("Ostrane");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Frame.Width, 733);
  RunCommand({"xdotool", "search", "--name", "^Ostrane$", "windowactivate", "--sync"});
  RunCommand({"xdotool", "key", "ctrl+c"});
  std::optional<TTestImage> after;
  WaitUntil([&] { return (after = ReadClipboardImage()).has_value(); }, 3s, 100ms);
  ASSERT_TRUE(after);
  EXPECT_EQ(CountDifferentPixels(*after, *before), 0u) << DescribeDifference(*after, *before);
}

// On the empty output the output is taken, without our own window and
// without the outline.
TEST_F(WlrootsDragTest, TheEmptyOutputComesWithoutOurWindow) {
  auto image = Drag(300, 600);
  ASSERT_TRUE(image) << "nothing on the clipboard";
  TTestImage expected = Expected(Window.Client);
  const TBox output = TBox{0, 0, OutputWidth, OutputHeight}.Scaled(Scale);
  ASSERT_EQ(image->Width, output.Width);
  ASSERT_EQ(image->Height, output.Height);
  const TBox client = Window.Client.Scaled(Scale);
  const TTestImage window = image->Crop(client.X, client.Y, client.Width, client.Height);
  EXPECT_EQ(CountDifferentPixels(window, expected), 0u) << DescribeDifference(window, expected);
  const uint32_t background = image->At(output.Width - 5, 5);
  // Where our window was, up to the target's frame, the empty output's colour.
  const int left = std::min(ProgramFrame.Width, Window.Frame.X - ProgramFrame.X);
  const TBox own = TBox{ProgramFrame.X, ProgramFrame.Y, left, ProgramFrame.Height}.Scaled(Scale);
  const TTestImage ours = image->Crop(own.X, own.Y, own.Width, own.Height);
  EXPECT_EQ(CountDifferentPixels(ours, TTestImage(ours.Width, ours.Height, background)), 0u);
}

// sway tiles the program's window unless told otherwise, at the tile's
// size whatever the form asks for. Capture after capture the form fills
// its tile; one that believed it had its former size drew only that part,
// the rest of the tile black.
TEST_F(WlrootsDragTest, ATiledFormFillsItsTile) {
  TBox press = Widgets["button"];
  press.X += Window.Client.X;
  press.Y += Window.Client.Y;
  Sway("[title=\"^Ostrane$\"] floating disable");
  std::optional<TShown> tile;
  ASSERT_TRUE(WaitUntil([&] { return (tile = Shown("Ostrane")) && tile->Frame.Width == OutputWidth; }));
  for (int i = 0; i < 2; ++i) {
    auto image = Drag(press.X + 10, press.Y + 10, false);
    ASSERT_TRUE(image) << "nothing on the clipboard";
    EXPECT_EQ(image->Width, press.Scaled(Scale).Width);
  }
  auto program = Shown("Ostrane");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Client.Width, tile->Client.Width);
  // The button row's right end, empty, in the form's colour as its left end.
  const std::string path = "/tmp/ostrane-wlroots-tile-" + std::to_string(getpid()) + ".png";
  const TBox row{program->Client.X, program->Client.Y + 2, program->Client.Width, 4};
  ASSERT_EQ(RunCommand({"grim", "-g", row.Geometry(), path}).Status, 0);
  const TTestImage shown = LoadPngFile(path);
  std::filesystem::remove(path);
  const int end = int(40 * Scale);
  const TTestImage right = shown.Crop(shown.Width - end, 0, end, shown.Height);
  const TTestImage form(right.Width, right.Height, shown.At(2, 0));
  EXPECT_EQ(CountDifferentPixels(right, form), 0u) << DescribeDifference(right, form);
}

}  // namespace
