// The command line on KWin: every target of capture and the window list,
// against KWin's own screenshot of the whole screen, cut where KWin says
// the window is. Run at the scale the session was started with.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "platform/desktop/DBusClient.h"
#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"
#include "tests/gui_commandline/CommandLineRun.h"

namespace {

using namespace CommandLineRun;

const char* const TargetTitle = "KWin GTK Target";

struct TBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Geometry() const {
    return std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" + std::to_string(Height);
  }
  std::string Point(int dx, int dy) const { return std::to_string(X + dx) + "," + std::to_string(Y + dy); }
};

// KWin's screenshot of its active screen, in device pixels, and the scale.
struct TKWinScreen {
  TTestImage Image;
  int Scale = 1;
};

TKWinScreen KWinScreen(TDBusConnection& bus) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  TDBusCall call{"org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveScreen", {}};
  call.Arguments.Options({{"native-resolution", true}, {"include-cursor", false}}).UnixFd(ends[1]);
  TDBusReply reply = bus.Call(call, 5000);
  close(ends[1]);
  TKWinScreen screen;
  if (reply.Ok && !reply.Values.empty()) {
    const TDBusValue& info = reply.Values[0];
    int width = int(*info.Field("width")->Integer()), height = int(*info.Field("height")->Integer());
    int stride = int(*info.Field("stride")->Integer());
    screen.Scale = int(*info.Field("scale")->Number());
    std::vector<uint8_t> bytes(size_t(stride) * height);
    size_t done = 0;
    pollfd wait{ends[0], POLLIN, 0};
    while (done < bytes.size() && poll(&wait, 1, 5000) > 0) {
      ssize_t got = read(ends[0], bytes.data() + done, bytes.size() - done);
      if (got <= 0) break;
      done += size_t(got);
    }
    if (done == bytes.size()) {
      screen.Image = TTestImage(width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = bytes.data() + size_t(y) * stride + size_t(x) * 4;
          screen.Image.At(x, y) = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
  }
  close(ends[0]);
  return screen;
}

// Where KWin says it shows the window, in its logical pixels: its frame.
std::optional<TBox> KWinFrame(TDBusConnection& bus, const std::string& title) {
  TDBusCall match{"org.kde.KWin", "/WindowsRunner", "org.kde.krunner1", "Match", {}};
  match.Arguments.String(title);
  TDBusReply found = bus.Call(match, 2000);
  if (!found.Ok || found.Values.empty() || !found.Values[0].List() || found.Values[0].List()->empty()) return {};
  const std::string& action = *(*found.Values[0].List())[0].List()->at(0).Text();
  TDBusCall info{"org.kde.KWin", "/KWin", "org.kde.KWin", "getWindowInfo", {}};
  info.Arguments.String(action.substr(action.find('_') + 1));
  TDBusReply window = bus.Call(info, 2000);
  if (!window.Ok || window.Values.empty()) return {};
  auto side = [&](const char* key) { return int(*window.Values[0].Field(key)->Number()); };
  return TBox{side("x"), side("y"), side("width"), side("height")};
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
    Scale = KWinScreen(*Bus).Scale;
    if (auto frame = KWinFrame(*Bus, TargetTitle)) {
      Frame = TBox{frame->X * Scale, frame->Y * Scale, frame->Width * Scale, frame->Height * Scale};
      // KWin's frame has the same border on the left, the right and below.
      const int border = (Frame.Width - AccessibleTarget::ClientWidth * Scale) / 2;
      Client = TBox{Frame.X + border, Frame.Y + Frame.Height - border - AccessibleTarget::ClientHeight * Scale,
                    AccessibleTarget::ClientWidth * Scale, AccessibleTarget::ClientHeight * Scale};
    }
  }
  static void TearDownTestSuite() {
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

  static inline std::unique_ptr<TDBusConnection> Bus;
  static inline std::unique_ptr<TTestProcess> Target;
  static inline int Scale = 1;
  static inline TBox Frame, Client;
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
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestImage image = Capture(c.Target, true);
    TTestImage expected = Shown(c.Expected);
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
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0].toObject()["title"].toString().toStdString(), TargetTitle);
  TTestImage byId = Capture({"--window", std::to_string(windows[0].toObject()["id"].toInteger())}, true);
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
