// The command line on a wlroots compositor: every target of capture and
// the window list, with a native GTK 3 and a native Qt 6 program of known
// widgets, against grim's screenshot of the same place and sway's
// own report of where its windows are. Run at the output's scale 1 and, by
// further entries in CMakeLists.txt, at 2 and 1.5: images then come in
// device pixels, sway's rectangles stay in its layout's.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "tests/gui_commandline/CommandLineRun.h"

namespace {

using namespace CommandLineRun;

const char* const TargetTitle = "Wayland GTK Target";

struct TBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Geometry() const {
    return std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" + std::to_string(Height);
  }
  std::string Point(int dx, int dy) const { return std::to_string(X + dx) + "," + std::to_string(Y + dy); }
};

TBox BoxOf(const QJsonObject& box) {
  return {box["x"].toInt(), box["y"].toInt(), box["width"].toInt(), box["height"].toInt()};
}

// Where sway says it shows the window: its surface, and the frame it
// draws around it (the title bar above the container's rect).
struct TSwayWindow {
  long long Id = 0;
  TBox Client, Frame;
};

bool FindWindow(const QJsonObject& node, const QString& title, TSwayWindow& found) {
  if (node["name"].toString() == title && node["nodes"].toArray().isEmpty()) {
    TBox rect = BoxOf(node["rect"].toObject()), inner = BoxOf(node["window_rect"].toObject());
    int title = node["deco_rect"].toObject()["height"].toInt();
    found = {node["id"].toInteger(),
             {rect.X + inner.X, rect.Y + inner.Y, inner.Width, inner.Height},
             {rect.X, rect.Y - title, rect.Width, rect.Height + title}};
    return true;
  }
  for (const char* list : {"nodes", "floating_nodes"})
    for (const QJsonValue& child : node[list].toArray())
      if (FindWindow(child.toObject(), title, found)) return true;
  return false;
}

std::optional<TSwayWindow> SwayWindow(const std::string& title) {
  TCommandResult tree = RunCommand({"swaymsg", "-t", "get_tree"});
  TSwayWindow window;
  QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(tree.Output)).object();
  if (!FindWindow(root, QString::fromStdString(title), window)) return std::nullopt;
  return window;
}

// A program of known widgets, native on Wayland, where sway shows it.
struct TTarget {
  std::string Title;
  std::unique_ptr<TTestProcess> Process;
  std::optional<TSwayWindow> Window;
  std::map<std::string, TBox> Widgets;  // relative to its window

  // A widget where the screen shows it: the window's origin added.
  TBox OnScreen(const std::string& name) {
    TBox box = Widgets[name];
    box.X += Window->Client.X;
    box.Y += Window->Client.Y;
    return box;
  }
};

class WlrootsCommandLineTest : public TCommandLineTest {
 protected:
  WlrootsCommandLineTest() : TCommandLineTest("ostrane-wlroots") {}

  static void SetUpTestSuite() {
    TCommandLineTest::SetUpTestSuite();
    TCommandResult outputs = RunCommand({"swaymsg", "-t", "get_outputs"});
    QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(outputs.Output)).array();
    if (!list.isEmpty()) Scale = list[0].toObject()["scale"].toDouble(1);
    Start(QtProgram, {"env", "QT_QPA_PLATFORM=wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", OSTRANE_QT_TARGET},
          "Wayland Qt Target", 700, 380);
    Start(GtkProgram, {"env", "GDK_BACKEND=wayland", OSTRANE_GTK_TARGET}, TargetTitle, 20, 40);
    RunCommand({"swaymsg", "[title=\"" + GtkProgram.Title + "\"] focus"});
    GtkProgram.Window = SwayWindow(GtkProgram.Title);
    QtProgram.Window = SwayWindow(QtProgram.Title);
  }
  // Runs the target, reads its report and puts its frame at (x, y).
  static void Start(TTarget& target, std::vector<std::string> command, const std::string& title, int x, int y) {
    target.Title = title;
    std::string report = "/tmp/ostrane-wlroots-target-" + std::to_string(getpid());
    command.insert(command.end(), {title, report});
    target.Process = std::make_unique<TTestProcess>(command);
    // The target writes its report once it has drawn.
    WaitUntil([&] { return std::filesystem::exists(report); }, 10s);
    std::ifstream places(report);
    std::string name;
    TBox box;
    // The target counts its buffer's pixels; sway gives a client its
    // output's scale rounded up, and places it in layout pixels.
    const int toolkit = int(std::ceil(Scale));
    while (places >> name >> box.X >> box.Y >> box.Width >> box.Height)
      target.Widgets[name] = {box.X / toolkit, box.Y / toolkit, box.Width / toolkit, box.Height / toolkit};
    std::filesystem::remove(report);
    RunCommand(
        {"swaymsg", "[title=\"" + title + "\"] move absolute position " + std::to_string(x) + " " + std::to_string(y)});
    WaitUntil([&] {
      auto shown = SwayWindow(title);
      return shown && shown->Frame.X == x && shown->Frame.Y == y;
    });
  }
  static void TearDownTestSuite() {
    GtkProgram.Process.reset();
    QtProgram.Process.reset();
    TCommandLineTest::TearDownTestSuite();
  }
  void SetUp() override { ASSERT_TRUE(GtkProgram.Window && QtProgram.Window) << "the targets did not show"; }

  // What grim shows of the layout rectangle, in device pixels. At a
  // fractional scale grim resamples a part of an output (blending
  // neighbours where an edge falls between device pixels); the image then
  // is the output's own pixels from the one whose middle lies inside, as
  // grim's picture of the whole output has them.
  TTestImage Grim(const TBox& box) {
    std::string path = (Folder / "grim.png").string();
    const bool exact = Scale == std::floor(Scale);
    TCommandResult result = RunCommand({"grim", "-g", (exact ? box : Output).Geometry(), path});
    EXPECT_EQ(result.Status, 0) << result.Errors;
    if (result.Status != 0) return TTestImage();
    TTestImage image = LoadPngFile(path);
    if (exact) return image;
    return image.Crop(int(std::lround(box.X * Scale)), int(std::lround(box.Y * Scale)), int(box.Width * Scale),
                      int(box.Height * Scale));
  }
  // The image's size for a layout rectangle.
  static void ExpectDeviceSize(const TTestImage& image, const TBox& box) {
    EXPECT_EQ(image.Width, int(box.Width * Scale));
    EXPECT_EQ(image.Height, int(box.Height * Scale));
  }

  static inline const TBox Output{0, 0, 1280, 800};
  static inline double Scale = 1;
  static inline TTarget GtkProgram, QtProgram;
};

// Each target is taken where sway shows it, pixel for pixel as grim reads it.
TEST_F(WlrootsCommandLineTest, TargetsAreWhatGrimShowsThere) {
  const TSwayWindow& w = *GtkProgram.Window;
  struct TCase {
    const char* Name;
    std::vector<std::string> Target;
    TBox Expected;
  } cases[] = {
      {"the root", {"--root"}, Output},
      {"by title, with its frame", {"--name", "wayland gtk*"}, w.Frame},
      {"the active window", {"--active"}, w.Frame},
      {"by id", {"--window", std::to_string(w.Id)}, w.Frame},
      {"a point on its content", {"--at", w.Client.Point(w.Client.Width / 2, w.Client.Height / 2)}, w.Client},
      {"a point on its title bar", {"--at", w.Frame.Point(10, 5)}, w.Frame},
      {"a point on the empty output", {"--at", "3,3"}, Output},
      {"the output as a monitor", {"--monitor", "1"}, Output},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestImage image = Capture(c.Target, true);
    TTestImage expected = Grim(c.Expected);
    ExpectDeviceSize(image, c.Expected);
    EXPECT_EQ(CountDifferentPixels(image, expected), 0u) << DescribeDifference(image, expected);
  }
}

// A Wayland program reports its controls relative to its window; they are
// found and taken where the window shows them, in GTK's and in Qt's.
TEST_F(WlrootsCommandLineTest, ControlsAreTakenWhereTheWindowShowsThem) {
  for (TTarget* target : {&GtkProgram, &QtProgram}) {
    SCOPED_TRACE(target->Title);
    ASSERT_EQ(target->Widgets.count("nested"), 1u);
    const TBox button = target->OnScreen("button"), nested = target->OnScreen("nested");
    struct TCase {
      const char* Name;
      std::vector<std::string> Target;
      TBox Expected;
    } cases[] = {
        {"by name", {"--name", target->Title, "--control", "Press"}, button},
        {"a point on a nested button", {"--at", nested.Point(5, 5)}, nested},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      TTestImage image = Capture(c.Target, true);
      TTestImage expected = Grim(c.Expected);
      EXPECT_EQ(CountDifferentPixels(image, expected), 0u) << DescribeDifference(image, expected);
    }
    TCommandResult tree = Ostrane({"list", "--tree"});
    EXPECT_NE(tree.Output.find("[push button]  " + button.Geometry() + "  Press\n"), std::string::npos) << tree.Output;
  }
}

TEST_F(WlrootsCommandLineTest, ListShowsTheWindowWithItsFrame) {
  TCommandResult list = Ostrane({"list"});
  ASSERT_EQ(list.Status, 0) << list.Errors;
  char id[24];
  std::snprintf(id, sizeof id, "0x%08llx", GtkProgram.Window->Id);
  EXPECT_NE(list.Output.find(std::string(id) + "  " + GtkProgram.Window->Frame.Geometry() + "  " + TargetTitle + "\n"),
            std::string::npos)
      << list.Output;
  TCommandResult json = Ostrane({"list", "--json"});
  // The output first, as a monitor, then the windows.
  QJsonArray windows = QJsonDocument::fromJson(QByteArray::fromStdString(json.Output)).array();
  ASSERT_EQ(windows.size(), 3) << json.Output;
  EXPECT_EQ(windows[0].toObject()["name"].toString().toStdString(), "HEADLESS-1");
  EXPECT_EQ(windows[0].toObject()["width"].toInt(), Output.Width);
  const QJsonObject gtk = windows[windows[1].toObject()["title"] == TargetTitle ? 1 : 2].toObject();
  EXPECT_EQ(gtk["title"].toString().toStdString(), TargetTitle);
  EXPECT_EQ(gtk["height"].toInt(), GtkProgram.Window->Frame.Height);
}

TEST_F(WlrootsCommandLineTest, TargetsThatAreNotThereExitWithThree) {
  for (std::vector<std::string> target :
       {std::vector<std::string>{"--name", "no such window"}, std::vector<std::string>{"--at", "5000,5000"},
        std::vector<std::string>{"--window", "123456"}}) {
    target.insert(target.begin(), "capture");
    TCommandResult result = Ostrane(target);
    EXPECT_EQ(result.Status, 3) << target[1] << ": " << result.Errors;
  }
}

// The session has no pointing device: there is no pointer to draw, and
// asking the seat for one would end the connection with a protocol error
// on the standard error.
TEST_F(WlrootsCommandLineTest, ThePointerOfASeatWithoutOneIsLeftOutQuietly) {
  const std::string path = (Folder / "pointer.png").string();
  TCommandResult result = Ostrane({"capture", "--root", "--pointer", "-o", path});
  ASSERT_EQ(result.Status, 0) << result.Errors;
  EXPECT_EQ(result.Errors, "");
  TTestImage image = LoadPngFile(path), expected = Grim(Output);
  EXPECT_EQ(CountDifferentPixels(image, expected), 0u) << DescribeDifference(image, expected);
}

// An image over outputs of different scales takes the larger: the other
// output's layout pixels each become a block of their own colour. Last of
// the suite: sway 1.7 adds an output to a headless session for good (it is
// only disabled afterwards).
TEST_F(WlrootsCommandLineTest, AnImageOverTwoScalesTakesTheLarger) {
  if (Scale != std::floor(Scale)) GTEST_SKIP() << "run at whole scales";
  const int own = int(Scale), other = own == 1 ? 2 : 1, large = std::max(own, other);
  struct TDisable {
    ~TDisable() { RunCommand({"swaymsg", "output HEADLESS-2 disable"}); }
  } disable;
  RunCommand({"swaymsg", "create_output"});
  RunCommand({"swaymsg", "output HEADLESS-2 resolution " + std::to_string(1280 * other) + "x" +
                             std::to_string(800 * other) + " position 1280 0 scale " + std::to_string(other)});
  ASSERT_TRUE(WaitUntil([] {
    TCommandResult outputs = RunCommand({"swaymsg", "-t", "get_outputs"});
    for (const QJsonValue& output : QJsonDocument::fromJson(QByteArray::fromStdString(outputs.Output)).array())
      if (output["name"] == "HEADLESS-2" && output["rect"]["x"] == 1280 && output["rect"]["width"] == 1280) return true;
    return false;
  }));
  TTestImage image = Capture({"--root"}, true);
  ASSERT_EQ(image.Width, 2560 * large);
  ASSERT_EQ(image.Height, 800 * large);
  // Each output as grim takes it alone, at its own scale.
  for (const auto& [name, scale] : {std::pair{"HEADLESS-1", own}, std::pair{"HEADLESS-2", other}}) {
    SCOPED_TRACE(name);
    std::string path = (Folder / "output.png").string();
    ASSERT_EQ(RunCommand({"grim", "-o", name, path}).Status, 0);
    const TTestImage alone = LoadPngFile(path);
    ASSERT_EQ(alone.Width, 1280 * scale);
    const int repeat = large / scale, left = name == std::string("HEADLESS-1") ? 0 : 1280 * large;
    TTestImage expected(1280 * large, 800 * large);
    for (int y = 0; y < expected.Height; ++y)
      for (int x = 0; x < expected.Width; ++x) expected.At(x, y) = alone.At(x / repeat, y / repeat);
    const TTestImage part = image.Crop(left, 0, expected.Width, expected.Height);
    EXPECT_EQ(CountDifferentPixels(part, expected), 0u) << DescribeDifference(part, expected);
  }
}

}  // namespace
