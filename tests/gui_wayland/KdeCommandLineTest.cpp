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

// Where KWin shows a window of ours in device pixels: its frame, and its
// content (a title bar above, the same border on the other three sides).
struct TShown {
  TBox Frame, Client;
};

std::optional<TShown> Placed(TDBusConnection& bus, const std::string& title, int scale) {
  auto frame = KWinFrame(bus, title);
  if (!frame) return std::nullopt;
  TShown shown{frame->Scaled(scale), {}};
  const int border = (shown.Frame.Width - AccessibleTarget::ClientWidth * scale) / 2;
  shown.Client = TBox{shown.Frame.X + border,
                      shown.Frame.Y + shown.Frame.Height - border - AccessibleTarget::ClientHeight * scale,
                      AccessibleTarget::ClientWidth * scale, AccessibleTarget::ClientHeight * scale};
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
    // The same program on XWayland, beside it.
    X11Target = std::make_unique<TTestProcess>(
        std::vector<std::string>{"env", "GDK_BACKEND=x11", OSTRANE_GTK_TARGET, X11Title, report});
    WaitUntil([&] { return std::filesystem::exists(report); }, 10s);
    std::filesystem::remove(report);
    MoveWindow(*Bus, TargetTitle, 20, 20);
    MoveWindow(*Bus, X11Title, 700, 360);
    Scale = KWinScreen(*Bus).Scale;
    WaitUntil([&] {
      auto native = KWinFrame(*Bus, TargetTitle), x11 = KWinFrame(*Bus, X11Title);
      return native && native->X == 20 && x11 && x11->X == 700;
    });
    auto native = Placed(*Bus, TargetTitle, Scale);
    auto x11 = Placed(*Bus, X11Title, Scale);
    if (native && x11) {
      Frame = native->Frame;
      Client = native->Client;
      X11 = *x11;
    }
    // The moved windows' accessible reports follow.
    std::this_thread::sleep_for(500ms);
  }
  static void TearDownTestSuite() {
    X11Target.reset();
    Target.reset();
    Bus.reset();
    TCommandLineTest::TearDownTestSuite();
  }
  void SetUp() override { ASSERT_GT(Frame.Width, 0) << "the target did not show"; }

  // What KWin shows in the rectangle of device pixels.
  TTestImage Shown(const TBox& box) {
    TKWinScreen screen = KWinScreen(*Bus);
    EXPECT_FALSE(screen.Image.Empty());
    return screen.Image.Crop(box.X, box.Y, box.Width, box.Height);
  }
  // A widget where the screen shows it: the window's origin added.
  TBox OnScreen(const std::string& name) {
    TBox box = Widgets[name];
    box.X += Client.X;
    box.Y += Client.Y;
    return box;
  }
  TBox Screen() { return TBox{0, 0, 1280 * Scale, 800 * Scale}; }
  // Blacks out the square of Corner logical pixels at the image's point.
  static constexpr int Corner = 6;
  void BlankOut(TTestImage& image, int x, int y) {
    for (int row = std::max(y, 0); row < std::min(y + Corner * Scale, image.Height); ++row)
      for (int column = std::max(x, 0); column < std::min(x + Corner * Scale, image.Width); ++column)
        image.At(column, row) = 0;
  }

  static inline std::unique_ptr<TDBusConnection> Bus;
  static inline std::unique_ptr<TTestProcess> Target, X11Target;
  static inline int Scale = 1;
  static inline TBox Frame, Client;
  static inline TShown X11;
  // The target's widgets, relative to its window.
  static inline std::map<std::string, TBox> Widgets;
};

// Each target is taken where KWin shows it, pixel for pixel as KWin's own
// screenshot has it, in device pixels.
TEST_F(KdeCommandLineTest, TargetsAreWhatKWinShowsThere) {
  const TBox button = OnScreen("button"), nested = OnScreen("nested");
  struct TCase {
    const char* Name;
    std::vector<std::string> Target;
    TBox Expected;
  } cases[] = {
      {"the root", {"--root"}, Screen()},
      {"by title, with its frame", {"--name", "kwin gtk*"}, Frame},
      {"the active window", {"--active"}, Frame},
      {"a point on its content", {"--at", Client.Point(Client.Width / 2, Client.Height / 2)}, Client},
      {"a point on its title bar", {"--at", Frame.Point(Frame.Width / 3, 5 * Scale)}, Frame},
      {"a point on the empty screen", {"--at", "3,3"}, Screen()},
      {"a control by name", {"--name", TargetTitle, "--control", "Press"}, button},
      {"a point on a nested button", {"--at", nested.Point(5, 5)}, nested},
      {"an XWayland window by title", {"--name", X11Title}, X11.Frame},
      {"a point on an XWayland window's content", {"--at", X11.Client.Point(400 * Scale, 300 * Scale)}, X11.Client},
      {"a control of an XWayland window",
       {"--name", X11Title, "--control", "Press"},
       {X11.Client.X + AccessibleTarget::Button.X * Scale, X11.Client.Y + AccessibleTarget::Button.Y * Scale,
        AccessibleTarget::Button.Width * Scale, AccessibleTarget::Button.Height * Scale}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestImage image = Capture(c.Target, true);
    TTestImage expected = Shown(c.Expected);
    // KWin keeps blending the rounded top corners of an XWayland window's
    // frame anew for seconds after it showed; those few pixels are left out.
    if (image.Width == expected.Width && image.Height == expected.Height)
      for (int cornerX : {X11.Frame.X, X11.Frame.X + X11.Frame.Width - Corner * Scale}) {
        BlankOut(image, cornerX - c.Expected.X, X11.Frame.Y - c.Expected.Y);
        BlankOut(expected, cornerX - c.Expected.X, X11.Frame.Y - c.Expected.Y);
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
  QJsonArray windows =
      QJsonDocument::fromJson(QByteArray::fromStdString(Ostrane({"list", "--json"}).Output)).array();
  ASSERT_EQ(windows.size(), 2);
  const int native = windows[0].toObject()["title"].toString().toStdString() == TargetTitle ? 0 : 1;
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
