// The command line on KWin: every target of capture and the window list,
// against KWin's own screenshot of the whole screen, cut where KWin says
// the window is. Run at the scale the session was started with.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"
#include "tests/gui_commandline/CommandLineRun.h"
#include "tests/gui_wayland/KWinSession.h"

namespace {

using namespace CommandLineRun;
using namespace KWinSession;

const char* const TargetTitle = "KWin GTK Target";
const char* const X11Title = "KWin X11 Target";
const char* const QtTitle = "KWin Qt Target";

// Where KWin shows a window of ours in its logical pixels: its frame, and
// its content (a title bar above, the same border on the other three sides).
struct TShown {
  TBox Frame, Client;
};

std::optional<TShown> Placed(TDBusConnection& bus, const std::string& title) {
  auto frame = KWinFrame(bus, title);
  if (!frame) return std::nullopt;
  TShown shown{*frame, {}};
  const int border = (shown.Frame.Width - AccessibleTarget::ClientWidth) / 2;
  shown.Client =
      TBox{shown.Frame.X + border, shown.Frame.Y + shown.Frame.Height - border - AccessibleTarget::ClientHeight,
           AccessibleTarget::ClientWidth, AccessibleTarget::ClientHeight};
  return shown;
}

class KdeCommandLineTest : public TCommandLineTest {
 protected:
  KdeCommandLineTest() : TCommandLineTest("ostrane-kde") {}

  static void SetUpTestSuite() {
    TCommandLineTest::SetUpTestSuite();
    Bus = TDBusConnection::OpenSession(2000);
    ASSERT_TRUE(Bus);
    std::string report = std::string("/tmp/ostrane-kde-target-") + std::to_string(getpid());
    Target = std::make_unique<TTestProcess>(
        std::vector<std::string>{"env", "GDK_BACKEND=wayland", OSTRANE_GTK_TARGET, TargetTitle, report});
    // The target writes its report once it has drawn.
    WaitUntil([&] { return std::filesystem::exists(report); }, 10s);
    std::ifstream places(report);
    std::string name;
    TBox box;
    while (places >> name >> box.X >> box.Y >> box.Width >> box.Height) Widgets[name] = box;
    std::filesystem::remove(report);
    // A native Qt program of the same widgets, and the GTK one on XWayland,
    // beside it.
    QtTarget = std::make_unique<TTestProcess>(std::vector<std::string>{
        "env", "QT_QPA_PLATFORM=wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", OSTRANE_QT_TARGET, QtTitle, report});
    WaitUntil([&] { return std::filesystem::exists(report); }, 10s);
    std::ifstream qtPlaces(report);
    while (qtPlaces >> name >> box.X >> box.Y >> box.Width >> box.Height) QtWidgets[name] = box;
    std::filesystem::remove(report);
    X11Target = std::make_unique<TTestProcess>(
        std::vector<std::string>{"env", "GDK_BACKEND=x11", OSTRANE_GTK_TARGET, X11Title, report});
    WaitUntil([&] { return std::filesystem::exists(report); }, 10s);
    std::filesystem::remove(report);
    MoveWindow(*Bus, TargetTitle, 20, 0);
    MoveWindow(*Bus, QtTitle, 700, 0);
    MoveWindow(*Bus, X11Title, 20, 400);
    Scale = KWinScreen(*Bus).Scale;
    WaitUntil([&] {
      auto native = KWinFrame(*Bus, TargetTitle), qt = KWinFrame(*Bus, QtTitle), x11 = KWinFrame(*Bus, X11Title);
      return native && native->X == 20 && qt && qt->X == 700 && x11 && x11->Y == 400;
    });
    auto native = Placed(*Bus, TargetTitle), qt = Placed(*Bus, QtTitle), x11 = Placed(*Bus, X11Title);
    if (native && qt && x11) {
      Frame = native->Frame;
      Client = native->Client;
      Qt = *qt;
      X11 = *x11;
    }
    // The moved windows' accessible reports follow.
    std::this_thread::sleep_for(500ms);
  }
  static void TearDownTestSuite() {
    QtTarget.reset();
    X11Target.reset();
    Target.reset();
    Bus.reset();
    TCommandLineTest::TearDownTestSuite();
  }
  void SetUp() override { ASSERT_GT(Frame.Width, 0) << "the target did not show"; }

  // What KWin shows in the logical rectangle, in device pixels.
  TTestImage Shown(const TBox& box) {
    TKWinScreen screen = KWinScreen(*Bus);
    EXPECT_FALSE(screen.Image.Empty());
    const TBox device = box.Scaled(Scale);
    return screen.Image.Crop(device.X, device.Y, device.Width, device.Height);
  }
  // A widget where the screen shows it, in logical pixels: the window's
  // origin added to where it says (in device pixels).
  TBox OnScreen(const std::string& name, bool qt = false) {
    TBox box = (qt ? QtWidgets : Widgets)[name];
    const TBox& client = qt ? Qt.Client : Client;
    // The toolkits draw at the scale rounded up, and KWin scales that down.
    const int toolkit = int(std::ceil(Scale));
    box = {client.X + box.X / toolkit, client.Y + box.Y / toolkit, box.Width / toolkit, box.Height / toolkit};
    return box;
  }
  TBox Screen() { return TBox{0, 0, 1280, 800}; }
  // Blacks out the square of Corner logical pixels at the image's point.
  static constexpr int Corner = 6;
  void BlankOut(TTestImage& image, int x, int y) {
    const int side = int(std::ceil(Corner * Scale)) + 1;
    for (int row = std::max(y, 0); row < std::min(y + side, image.Height); ++row)
      for (int column = std::max(x, 0); column < std::min(x + side, image.Width); ++column) image.At(column, row) = 0;
  }

  static inline std::unique_ptr<TDBusConnection> Bus;
  static inline std::unique_ptr<TTestProcess> Target, QtTarget, X11Target;
  static inline double Scale = 1;
  static inline TBox Frame, Client;
  static inline TShown Qt, X11;
  // The target's widgets, relative to its window.
  static inline std::map<std::string, TBox> Widgets, QtWidgets;
};

// Each target is taken where KWin shows it, pixel for pixel as KWin's own
// screenshot has it, in device pixels; places are given in logical ones.
TEST_F(KdeCommandLineTest, TargetsAreWhatKWinShowsThere) {
  const TBox button = OnScreen("button"), nested = OnScreen("nested");
  const TBox qtButton = OnScreen("button", true), qtNested = OnScreen("nested", true);
  struct TCase {
    const char* Name;
    std::vector<std::string> Target;
    TBox Expected;
  } cases[] = {
      {"the root", {"--root"}, Screen()},
      {"by title, with its frame", {"--name", "kwin gtk*"}, Frame},
      {"the active window", {"--active"}, Frame},
      {"a point on its content", {"--at", Client.Point(Client.Width / 2, Client.Height / 2)}, Client},
      {"a point on its title bar", {"--at", Frame.Point(Frame.Width / 3, 5)}, Frame},
      {"a point on the empty screen", {"--at", "3,797"}, Screen()},
      {"the screen as a monitor", {"--monitor", "1"}, Screen()},
      {"a control by name", {"--name", TargetTitle, "--control", "Press"}, button},
      {"a point on a nested button", {"--at", nested.Point(5, 5)}, nested},
      {"a native Qt window's control by name", {"--name", QtTitle, "--control", "Press"}, qtButton},
      {"a point on a native Qt window's nested button", {"--at", qtNested.Point(5, 5)}, qtNested},
      {"an XWayland window by title", {"--name", X11Title}, X11.Frame},
      {"a point on an XWayland window's content", {"--at", X11.Client.Point(400, 300)}, X11.Client},
      {"a control of an XWayland window",
       {"--name", X11Title, "--control", "Press"},
       {X11.Client.X + AccessibleTarget::Button.X, X11.Client.Y + AccessibleTarget::Button.Y,
        AccessibleTarget::Button.Width, AccessibleTarget::Button.Height}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestImage image = Capture(c.Target, true);
    TTestImage expected = Shown(c.Expected);
    // KWin keeps blending the rounded top corners of an XWayland window's
    // frame anew for seconds after it showed; those few pixels are left out.
    if (image.Width == expected.Width && image.Height == expected.Height)
      for (int cornerX : {X11.Frame.X, X11.Frame.X + X11.Frame.Width - Corner}) {
        const TBox corner = TBox{cornerX - c.Expected.X, X11.Frame.Y - c.Expected.Y, Corner, Corner}.Scaled(Scale);
        BlankOut(image, corner.X, corner.Y);
        BlankOut(expected, corner.X, corner.Y);
      }
    EXPECT_EQ(CountDifferentPixels(image, expected), 0u) << DescribeDifference(image, expected);
  }
}

TEST_F(KdeCommandLineTest, ListShowsTheWindowWithItsFrameAndControls) {
  TCommandResult list = Ostrane({"list", "--tree"});
  ASSERT_EQ(list.Status, 0) << list.Errors;
  EXPECT_NE(list.Output.find("  " + Frame.Geometry() + "  " + TargetTitle + "\n"), std::string::npos) << list.Output;
  EXPECT_NE(list.Output.find("[push button]  " + OnScreen("button").Geometry() + "  Press\n"), std::string::npos)
      << list.Output;
  // The id list gives is the one capture takes, in another process.
  QJsonArray windows = QJsonDocument::fromJson(QByteArray::fromStdString(Ostrane({"list", "--json"}).Output)).array();
  // KWin's output first, as a monitor, then the windows.
  ASSERT_EQ(windows.size(), 4);
  EXPECT_EQ(windows[0].toObject()["name"].toString().toStdString(), "Virtual-0");
  EXPECT_EQ(windows[0].toObject()["width"].toInt(), 1280);
  int native = 1;
  while (native < 3 && windows[native].toObject()["title"].toString().toStdString() != TargetTitle) ++native;
  EXPECT_EQ(windows[native].toObject()["title"].toString().toStdString(), TargetTitle);
  TTestImage byId = Capture({"--window", std::to_string(windows[native].toObject()["id"].toInteger())}, true);
  EXPECT_EQ(CountDifferentPixels(byId, Shown(Frame)), 0u);
}

TEST_F(KdeCommandLineTest, TargetsThatAreNotThereExitWithThree) {
  for (std::vector<std::string> target :
       {std::vector<std::string>{"--name", "no such window"}, std::vector<std::string>{"--at", "50000,50000"},
        std::vector<std::string>{"--window", "123456"}}) {
    target.insert(target.begin(), "capture");
    TCommandResult result = Ostrane(target);
    EXPECT_EQ(result.Status, 3) << target[1] << ": " << result.Errors;
  }
}

}  // namespace
