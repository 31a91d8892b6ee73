// The KDE backend's clients against a stand-in for KWin on a private
// session bus (run under dbus-run-session): one that answers as KWin does,
// and ones that answer wrongly, late or never. Every wait ends in time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/desktop/DBusClient.h"
#include "platform/desktop/KWinScreenShot.h"
#include "platform/desktop/KWinWindows.h"
#include "platform/desktop/KdeDesktop.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
constexpr int Timeout = 5000;

enum class TMood {
  kmAnswers,
  kmNeverReports,
  kmReportsStaleFirst,
  kmRefuses,
  kmWritesShort,
  kmClaimsTooMuch,
  kmTwoScales
};

// For kmTwoScales: a laptop at scale 2 with a monitor at 1 to its right.
const std::vector<TWlrScreencopy::TOutput> TwoScales{{"laptop", RECT{0, 0, 100, 100}, 2},
                                                     {"monitor", RECT{100, 0, 200, 100}, 1}};

const char* const Report = R"({"screen": [0, 0, 640, 480], "windows": [
  {"id": "{w}", "caption": "Stand-in", "pid": 7, "stacking": 1, "active": true, "layer": 2,
   "frame": [10, 20, 100, 80], "buffer": [10, 40, 100, 60]}]})";

// KWin's scripting and screenshot interfaces, as the mood has them.
class TKWinStandIn {
 public:
  explicit TKWinStandIn(TMood mood)
      : FMood(mood),
        FConnection(TDBusConnection::OpenSession(Timeout)),
        FCaller(TDBusConnection::OpenSession(Timeout)) {
    EXPECT_TRUE(FConnection && FCaller) << "no session bus: run under dbus-run-session";
    // As KWin: a write to a pipe the client has closed fails, it does not
    // end the process (client and stand-in share this one).
    std::signal(SIGPIPE, SIG_IGN);
    if (!FConnection || !FConnection->RequestName("org.kde.KWin", Timeout)) return;
    FThread = std::thread([this] {
      while (!FStop)
        if (auto call = FConnection->WaitForMethodCall(50)) Answer(*call);
    });
  }
  ~TKWinStandIn() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  void Answer(const TDBusIncoming& call) {
    if (call.Member == "loadScript") {
      std::ifstream file(*call.Values[0].Text());
      std::stringstream text;
      text << file.rdbuf();
      FScript = text.str();
      FConnection->Reply(call, TDBusArguments().Int32(1));
    } else if (call.Member == "run" && call.Path == "/1") {
      FConnection->Reply(call, {});
      RunScript();
    } else if (call.Member == "unloadScript") {
      FConnection->Reply(call, TDBusArguments().Boolean(true));
    } else if (call.Member == "CaptureArea") {
      Capture(call);
    } else {
      FConnection->ReplyError(call, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    }
  }

  // What the loaded script does in KWin: calls back with the windows.
  void RunScript() {
    std::smatch found;
    static const std::regex callBack(R"(callDBus\('([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)')");
    if (FMood == TMood::kmNeverReports || !std::regex_search(FScript, found, callBack)) return;
    auto report = [&](const std::string& token, const std::string& json) {
      TDBusCall back{found[1], found[2], found[3], found[4], {}};
      back.Arguments.String(token).String(json);
      FCaller->Call(back, Timeout);
    };
    if (FMood == TMood::kmReportsStaleFirst) report("an earlier request", R"({"screen": [0, 0, 1, 1]})");
    report(found[5], Report);
  }

  void Capture(const TDBusIncoming& call) {
    if (FMood == TMood::kmRefuses) {
      FConnection->ReplyError(call, "org.kde.KWin.ScreenShot2.Error.NoAuthorized", "not authorized");
      return;
    }
    if (FMood == TMood::kmTwoScales) {
      CaptureAtTwoScales(call);
      return;
    }
    const uint32_t width = uint32_t(*call.Values[2].Integer()), height = uint32_t(*call.Values[3].Integer());
    const uint32_t claimed = FMood == TMood::kmClaimsTooMuch ? 30000 : width;
    FConnection->Reply(call, TDBusArguments().Options({{"type", std::string("raw")},
                                                       {"width", claimed},
                                                       {"height", height},
                                                       {"stride", claimed * 4},
                                                       {"format", uint32_t(5)},
                                                       {"scale", uint32_t(1)}}));
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    const size_t bytes = FMood == TMood::kmWritesShort ? pixels.size() / 2 : pixels.size();
    // A client that refused the reply may have closed its end already.
    const ssize_t written = write(call.Values[5].Fd(), pixels.data(), bytes);
    if (FMood != TMood::kmClaimsTooMuch) {
      EXPECT_EQ(written, ssize_t(bytes));
    }
  }

  // As KWin does: the largest scale of the outputs the area overlaps. Each
  // pixel says its logical column in blue, the scale in green.
  void CaptureAtTwoScales(const TDBusIncoming& call) {
    const RECT area{LONG(*call.Values[0].Integer()), LONG(*call.Values[1].Integer()),
                    LONG(*call.Values[0].Integer() + *call.Values[2].Integer()),
                    LONG(*call.Values[1].Integer() + *call.Values[3].Integer())};
    const double scale = TWlrScreencopy::ScaleOver(TwoScales, area);
    const uint32_t width = uint32_t(std::lround((area.right - area.left) * scale));
    const uint32_t height = uint32_t(std::lround((area.bottom - area.top) * scale));
    FConnection->Reply(call, TDBusArguments().Options({{"type", std::string("raw")},
                                                       {"width", width},
                                                       {"height", height},
                                                       {"stride", width * 4},
                                                       {"format", uint32_t(5)},
                                                       {"scale", uint32_t(scale)}}));
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = uint8_t(area.left + int((i / 4 % width) / scale));
      pixels[i + 1] = uint8_t(scale * 10);
    }
    EXPECT_EQ(write(call.Values[5].Fd(), pixels.data(), pixels.size()), ssize_t(pixels.size()));
  }

  TMood FMood;
  std::shared_ptr<TDBusConnection> FConnection, FCaller;
  std::string FScript;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

std::shared_ptr<TDBusConnection> Client() { return TDBusConnection::OpenSession(Timeout); }

TEST(KWinStandIn, WindowsAreTheScriptsReportForThisRequest) {
  for (TMood mood : {TMood::kmAnswers, TMood::kmReportsStaleFirst}) {
    TKWinStandIn kwin(mood);
    auto windows = TKWinWindows::Open(Client());
    ASSERT_TRUE(windows);
    auto layout = windows->Layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Screen.right, 640);
    ASSERT_EQ(layout->Windows.size(), 1u);
    EXPECT_EQ(layout->Windows[0].Caption, "Stand-in");
    EXPECT_EQ(layout->Windows[0].ProcessId, 7u);
  }
}

// A KWin that never calls back costs one wait; until a while later it is
// not asked again.
TEST(KWinStandIn, AKWinThatNeverReportsCostsOneWait) {
  TKWinStandIn kwin(TMood::kmNeverReports);
  auto windows = TKWinWindows::Open(Client());
  ASSERT_TRUE(windows);
  auto start = TClock::now();
  EXPECT_FALSE(windows->Layout());
  EXPECT_LT(TClock::now() - start, TKWinWindows::ReportWait + 1s);
  start = TClock::now();
  EXPECT_FALSE(windows->Layout());
  EXPECT_LT(TClock::now() - start, 100ms);
}

TEST(KWinStandIn, PixelsComeWholeOrNotAtAll) {
  struct TCase {
    const char* Name;
    TMood Mood;
    TKWinScreenShot::TOutcome Outcome;
  } cases[] = {
      {"as KWin answers", TMood::kmAnswers, TKWinScreenShot::TOutcome::koDone},
      {"refused", TMood::kmRefuses, TKWinScreenShot::TOutcome::koRefused},
      {"fewer pixels than said", TMood::kmWritesShort, TKWinScreenShot::TOutcome::koFailed},
      {"a size other than asked for", TMood::kmClaimsTooMuch, TKWinScreenShot::TOutcome::koFailed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKWinStandIn kwin(c.Mood);
    TKWinScreenShot shots(Client());
    TKWinScreenShot::TImage image;
    const auto start = TClock::now();
    EXPECT_EQ(shots.CaptureArea(RECT{5, 6, 25, 16}, image), c.Outcome);
    EXPECT_LT(TClock::now() - start, TKWinScreenShot::PixelWait + 1s);
    if (c.Outcome != TKWinScreenShot::TOutcome::koDone) continue;
    ASSERT_EQ(image.Format.Width, 20);
    ASSERT_EQ(image.Format.Height, 10);
    ASSERT_EQ(image.Pixels.size(), 20u * 10 * 4);
    EXPECT_EQ(image.Pixels[799], uint8_t(799));
  }
}

// A laptop at scale 2 beside a monitor at 1: an area on the monitor is
// not enlarged, one on the laptop or across both is at 2.
TEST(KWinStandIn, ImagesAreAtTheLargestScaleOfTheOutputsAnAreaOverlaps) {
  struct TCase {
    const char* Name;
    RECT Area;
    SIZE Size;
    int X;         // a column of the image
    uint8_t Left;  // the logical column it shows
    uint8_t Scale;
  } cases[] = {
      {"on the monitor", {110, 10, 150, 30}, {40, 20}, 39, 149, 10},
      {"on the laptop", {10, 10, 50, 30}, {80, 40}, 3, 11, 20},
      {"across both", {90, 10, 110, 30}, {40, 40}, 39, 109, 20},
  };
  TKWinStandIn kwin(TMood::kmTwoScales);
  auto desktop = OpenKdeDesktopBackend(TwoScales);
  ASSERT_TRUE(desktop);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(desktop->PixelSize(c.Area), c.Size);
    auto surface = desktop->ScreenSurface(c.Area);
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->Width(), c.Size.cx);
    ASSERT_EQ(surface->Height(), c.Size.cy);
    std::vector<uint8_t> pixels(size_t(c.Size.cx) * c.Size.cy * 4);
    surface->ReadPixels(0, 0, c.Size.cx, c.Size.cy, pixels.data(), c.Size.cx * 4);
    EXPECT_EQ(pixels[size_t(c.X) * 4], c.Left);
    EXPECT_EQ(pixels[size_t(c.X) * 4 + 1], c.Scale);
  }
}

}  // namespace

// A KWin that refuses or fails its first screenshot leaves the session to
// X11, and the user is told which of the two it was.
TEST(KWinStandIn, ABackendRefusedOrFailedSaysWhy) {
  struct TCase {
    TMood Mood;
    const char* Said;
  } cases[] = {
      {TMood::kmRefuses, "installed desktop entry names them"},
      {TMood::kmWritesShort, "KWin gave no screenshot"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Said);
    TKWinStandIn kwin(c.Mood);
    ::testing::internal::CaptureStderr();
    auto backend = OpenKdeDesktopBackend();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(backend);
    EXPECT_NE(said.find(c.Said), std::string::npos) << said;
  }
}
