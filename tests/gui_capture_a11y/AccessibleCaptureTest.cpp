// Capturing one widget of programs whose widgets are not X windows: the
// capture host driven with the real pointer over a GTK 3 and a Qt 6
// program of known widgets, with the accessibility bus running.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/desktop/Desktop.h"
#include "tests/gui_capture/CaptureDrive.h"
#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"
#include "tests/gui_capture_a11y/targets/AccessibleTarget.h"

using namespace CaptureDrive;
namespace fs = std::filesystem;

namespace {

constexpr const char* HostTitle = "Ostrane capture host";
constexpr const char* TargetTitle = AccessibleTarget::Title;
// Right of the host, which sits at (40, 40) and is 737 wide.
constexpr const char* TargetAt = "1100,150";
// The outline's colours, outside in (platform/desktop/PickOutline.cpp).
constexpr uint32_t OutlineOuter = 0x000000, OutlineInner = 0xFFD200;

using AccessibleTarget::TProgram;
const TProgram Programs[] = {{"gtk", OSTRANE_GTK_TARGET}, {"qt", OSTRANE_QT_TARGET}};

using TAccessibleTarget = AccessibleTarget::TTargetProgram;

// Built where Debian's libgtk-4-dev is installed.
#ifdef OSTRANE_GTK4_TARGET
constexpr const char* Gtk4Target = OSTRANE_GTK4_TARGET;
#else
constexpr const char* Gtk4Target = nullptr;
#endif

// The desktop functions see the program's controls.
bool OnBus(TWindowId window) { return !AccessibleControls(HWND(window)).empty(); }

class AccessibleCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/ostrane-accessible-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    OutDir = dir;
  }
  void TearDown() override {
    Host.Stop();
    fs::remove_all(OutDir);
  }

  void StartHost(std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {OSTRANE_CAPTURE_HOST, OutDir});
    Host = TTestProcess(argv, OutDir + "/host.log");
    HostWindow = Display.WaitForWindow(HostTitle);
    HostGeometry = Display.SteadyGeometry(HostWindow);
    ASSERT_TRUE(HostButtonDrawn(Display, HostGeometry));
  }

  std::optional<TTestImage> Capture(int n, std::chrono::milliseconds timeout = 10000ms) {
    return HostCapture(OutDir, n, timeout, 10ms);
  }

  // The number of the host's latest capture file; 0 before the first.
  int LatestCapture() const {
    int latest = 0;
    for (const auto& entry : fs::directory_iterator(OutDir)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("capture-") && name.ends_with(".bmp"))
        latest = std::max(latest, std::atoi(name.c_str() + std::strlen("capture-")));
    }
    return latest;
  }

  // The capture of a release at the point: the host's next file, at least
  // the n-th. A release lost on a loaded machine (the host still busy with
  // the one before) then costs one case, not every case after it.
  std::optional<TTestImage> CaptureAt(int& n, int x, int y, const std::function<void()>& duringDrag = {}) {
    n = std::max(n, LatestCapture() + 1);
    Drag(Display, HostWindow, ButtonX(), ButtonY(), x, y, 1, duringDrag);
    return Capture(n);
  }

  // A release over a widget. On a loaded machine a look-up may outlast its
  // budget and take the window, as it should, or the press may not reach
  // the host yet; a user then tries again.
  std::optional<TTestImage> CaptureWidget(int& n, const TAccessibleTarget& target, const TGeometry& widget,
                                          const std::function<void()>& duringDrag = {}) {
    std::optional<TTestImage> image;
    for (int attempt = 0; attempt < 5; ++attempt) {
      ++n;
      image = CaptureAt(n, widget.CenterX(), widget.CenterY(), duringDrag);
      if (image && (image->Width != target.Client.Width || image->Height != target.Client.Height)) break;
    }
    if (!image) {
      std::ifstream log(OutDir + "/host.log");
      std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      ADD_FAILURE() << "no capture; screenshot " << SaveScreenshot(Display, "no-capture-" + Mode()) << "; host:\n"
                    << text;
    }
    return image;
  }

  // The window manager's mode, which names the screenshots.
  // The first look-up of a program that has just started may outlast the
  // budget on a busy machine, and then takes the window, as it should; the
  // cases that follow are about the look-ups after it.
  int WarmUp(TAccessibleTarget& target, int n) {
    TGeometry label = target.Widgets.at("label");
    CaptureAt(n, label.CenterX(), label.CenterY());
    return n;
  }

  // A release over the widget takes exactly what the screen shows of it.
  // The capture waits a bounded time for the target to repaint after the
  // release (its hover look comes back then); a target slower than that on
  // a loaded machine is taken as it is, and a user would try again.
  void ExpectCapturedExactly(int& n, TAccessibleTarget& target, const TGeometry& widget) {
    TTestImage expected;
    std::optional<TTestImage> image;
    for (int attempt = 0; attempt < 3; ++attempt) {
      expected = target.Settled(widget, widget.CenterX(), widget.CenterY());
      image = CaptureWidget(n, target, widget);
      if (!image || image->Width != widget.Width || image->Height != widget.Height) break;
      if (CountDifferentPixels(*image, expected) == 0) break;
    }
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->Width, widget.Width);
    ASSERT_EQ(image->Height, widget.Height);
    EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  }

  // The middle of the host's capture button, where the main window has it.
  int ButtonX() const { return HostGeometry.X + MainForm::CaptureButton.X; }
  int ButtonY() const { return HostGeometry.Y + MainForm::CaptureButton.Y; }

  std::string Mode() const {
    const char* mode = std::getenv("OSTRANE_WM_MODE");
    return mode ? mode : "wm";
  }

  TTestDisplay Display;
  TTestProcess Host;
  TWindowId HostWindow = 0;
  TGeometry HostGeometry;
  std::string OutDir;
};

TEST_F(AccessibleCaptureTest, ReleasingOnAWidgetCapturesExactlyThatWidget) {
  StartHost();
  int n = 0;
  for (const TProgram& program : Programs) {
    TAccessibleTarget target(Display, program, OutDir, TargetAt, {}, OnBus);
    n = WarmUp(target, n + 1);
    for (const char* name : {"button", "nested", "check", "entry"}) {
      SCOPED_TRACE(std::string(program.Name) + " " + name);
      ExpectCapturedExactly(n, target, target.Widgets.at(name));
    }
  }
}

// Programs their toolkits scale report their controls in their own pixels;
// each is mapped by its own factor, while an unscaled one beside them keeps
// its own.
TEST_F(AccessibleCaptureTest, ScaledProgramsGiveTheirWidgetsExactly) {
  StartHost();
  const TProgram unscaled{"gtk-unscaled", OSTRANE_GTK_TARGET, "Ostrane unscaled target"};
  TAccessibleTarget beside(Display, unscaled, OutDir, "40,600", {}, OnBus);
  const struct {
    const char* What;
    TProgram Program;
    std::vector<std::string> Env;
    int Dpi;
    const char* At;  // in the program's own pixels
  } cases[] = {
      {"gtk GDK_SCALE=2", Programs[0], {"GDK_SCALE=2"}, 192, "300,130"},
      {"qt at 192 dpi", Programs[1], {}, 192, "300,130"},
      {"qt QT_SCALE_FACTOR=1.5", Programs[1], {"QT_SCALE_FACTOR=1.5"}, 96, "420,180"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::optional<AccessibleTarget::TAnnouncedDpi> dpi;
    if (c.Dpi != 96) dpi.emplace(c.Dpi);
    TAccessibleTarget target(Display, c.Program, OutDir, c.At, c.Env, OnBus);
    ASSERT_GT(target.Widgets.at("button").Width, AccessibleTarget::Button.Width) << c.What << ": not scaled";
    n = WarmUp(target, n + 1);
    for (auto* program : {&target, &beside}) {
      for (const char* name : {"button", "check", "entry"}) {
        SCOPED_TRACE(std::string(c.What) + (program == &beside ? " (the unscaled one) " : " ") + name);
        ExpectCapturedExactly(n, *program, program->Widgets.at(name));
      }
    }
  }
}

// GTK 4 (4.8) cannot tell where its windows are on the screen: it reports
// its controls' extents relative to the window, answers nothing at a point
// and marks nothing showing, and its extents are a control's inside, within
// its border and padding. That inside is what a release takes.
TEST_F(AccessibleCaptureTest, AGtk4ProgramGivesTheInsideOfItsControls) {
  if (!Gtk4Target) GTEST_SKIP() << "built without GTK 4";
  StartHost();
  const TProgram gtk4{"gtk4", Gtk4Target};
  TAccessibleTarget target(Display, gtk4, OutDir, TargetAt, {}, OnBus);
  int n = WarmUp(target, 1);
  for (const char* name : {"button", "check", "entry"}) {
    SCOPED_TRACE(name);
    const TGeometry widget = target.Widgets.at(name), inside = target.Widgets.at(std::string(name) + "-inside");
    EXPECT_TRUE(inside.X >= widget.X && inside.Y >= widget.Y && inside.X + inside.Width <= widget.X + widget.Width &&
                inside.Y + inside.Height <= widget.Y + widget.Height);
    ExpectCapturedExactly(n, target, inside);
  }
}

// A web page in Firefox: the browser draws it in a child window of its own
// and publishes the page's button and field inside it.
TEST_F(AccessibleCaptureTest, AWebPageInFirefoxGivesItsButtonAndField) {
  const char* browser = "/usr/bin/firefox-esr";
  if (!fs::exists(browser)) GTEST_SKIP() << "no firefox-esr";
  constexpr uint32_t PageColor = 0x2060C0;
  const fs::path profile = fs::path(OutDir) / "profile", page = fs::path(OutDir) / "page.html";
  fs::create_directories(profile);
  std::ofstream(profile / "user.js") << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                                        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                                        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n";
  std::ofstream(page) << "<!DOCTYPE html><html><head><title>Ostrane web target</title><style>"
                         "body { margin: 0; background: #2060c0 } * { box-sizing: border-box }"
                         "button { position: absolute; left: 20px; top: 20px; width: 140px; height: 40px }"
                         "input { position: absolute; left: 20px; top: 90px; width: 220px; height: 32px }"
                         "</style></head><body><button>Press</button><input value=\"Some text\"></body></html>";
  StartHost();
  TTestProcess firefox({browser, "--no-remote", "--new-instance", "--profile", profile.string(), "-width", "700",
                        "-height", "500", "file://" + page.string()},
                       OutDir + "/firefox.log");
  const TWindowId window = Display.WaitForWindow("Ostrane web target \xE2\x80\x94 Mozilla Firefox", 60s);
  // Away from the host, where no window manager places it.
  RunCommand({"xdotool", "windowmove", std::to_string(window), "1000", "300"}, "", 10s);
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const auto& control : AccessibleControls(HWND(window)))
          if (control.Name == "Press") return true;
        return false;
      },
      60s, 200ms))
      << "the page's button is not on the bus";
  // The page's origin: its first pixel of the page's colour.
  const TGeometry client = Display.SteadyGeometry(window);
  ASSERT_GE(client.X, 1000);
  const TTestImage shown = Display.ScreenArea(client);
  std::optional<std::pair<int, int>> origin;
  for (int y = 0; y < shown.Height && !origin; ++y)
    for (int x = 0; x < shown.Width && !origin; ++x)
      if (shown.At(x, y) == PageColor) origin = {client.X + x, client.Y + y};
  ASSERT_TRUE(origin.has_value()) << "the page does not show";
  const TGeometry button{origin->first + 20, origin->second + 20, 140, 40};
  const TGeometry field{origin->first + 20, origin->second + 90, 220, 32};
  int n = 0;
  for (const auto& [name, widget] : {std::pair{"button", button}, std::pair{"field", field}}) {
    SCOPED_TRACE(name);
    std::optional<TTestImage> image;
    for (int attempt = 0; attempt < 5; ++attempt) {
      ++n;
      image = CaptureAt(n, widget.CenterX(), widget.CenterY());
      if (image && image->Width == widget.Width && image->Height == widget.Height) break;
    }
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->Width, widget.Width);
    ASSERT_EQ(image->Height, widget.Height);
    // As the screen shows it once the browser has drawn the state the
    // release left (active, the pointer over it); its transitions take a
    // moment, and the field's caret blinks.
    TTestImage shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
          shown = Display.ScreenArea(widget);
          return CountDifferentPixels(*image, shown) < 40u;
        },
        3s, 50ms))
        << DescribeDifference(*image, shown);
  }
}

TEST_F(AccessibleCaptureTest, ReleasingOnTheTitleBarCapturesTheFrame) {
  if (!WithWindowManager()) GTEST_SKIP() << "no title bar without a window manager";
  StartHost();
  int n = 0;
  for (const TProgram& program : Programs) {
    SCOPED_TRACE(program.Name);
    TAccessibleTarget target(Display, program, OutDir, TargetAt, {}, OnBus);
    ASSERT_LT(target.Frame.Y, target.Client.Y);
    ++n;
    auto image = CaptureAt(n, target.Client.X + 40, (target.Frame.Y + target.Client.Y) / 2);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, target.Frame.Width);
    EXPECT_EQ(image->Height, target.Frame.Height);
  }
}

TEST_F(AccessibleCaptureTest, ANativeChildWindowIsStillThatWindow) {
  StartHost();
  TAccessibleTarget target(Display, Programs[0], OutDir, TargetAt, {}, OnBus);
  TGeometry native = target.Widgets.at("native");
  int n = 1;
  auto image = CaptureAt(n, native.CenterX(), native.CenterY());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->Width, native.Width);
  ASSERT_EQ(image->Height, native.Height);
  EXPECT_EQ(*image, TTestImage(native.Width, native.Height, AccessibleTarget::NativeColor));
}

// Without a bus to ask, a release takes the window as soon as it would
// without accessibility: the 100 ms wait and the copy.
TEST_F(AccessibleCaptureTest, WithoutABusTheWindowIsTakenAtOnce) {
  const struct {
    const char* What;
    std::vector<std::string> Env;
  } cases[] = {
      {"look-up switched off", {"OSTRANE_NO_ACCESSIBILITY=1"}},
      {"bus not running", {"-u", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/bus"}},
  };
  TAccessibleTarget target(Display, Programs[0], OutDir, TargetAt, {"NO_AT_BRIDGE=1"});
  TGeometry button = target.Widgets.at("button");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    StartHost(c.Env);
    std::chrono::steady_clock::time_point released;
    Drag(Display, HostWindow, ButtonX(), ButtonY(), button.CenterX(), button.CenterY(), 1);
    released = std::chrono::steady_clock::now();
    auto image = Capture(1, 3000ms);
    auto took = std::chrono::steady_clock::now() - released;
    ASSERT_TRUE(image.has_value());
    EXPECT_LT(took, 1s);
    EXPECT_EQ(image->Width, target.Client.Width);
    EXPECT_EQ(image->Height, target.Client.Height);
    Host.Stop();
    fs::remove(OutDir + "/capture-1.bmp");
  }
}

// NO_AT_BRIDGE=1, set to silence a toolkit's warning, only keeps a program
// from publishing its own controls; ours still reads the other programs'.
TEST_F(AccessibleCaptureTest, NoAtBridgeInOurEnvironmentKeepsTheLookUp) {
  StartHost({"NO_AT_BRIDGE=1"});
  TAccessibleTarget target(Display, Programs[0], OutDir, TargetAt, {}, OnBus);
  int n = WarmUp(target, 1);
  ExpectCapturedExactly(n, target, target.Widgets.at("button"));
}

// With the desktop's accessibility off, as it is without a screen reader,
// a Qt program publishes nothing unless it starts while the switch is on:
// ours switches it on while it runs, and back off when it ends or dies.
TEST_F(AccessibleCaptureTest, AQtProgramStartedAfterOursPublishesItsControls) {
  using AccessibleTarget::AccessibilityEnabled;
  AccessibleTarget::SetAccessibilityEnabled(false);
  ASSERT_EQ(AccessibilityEnabled(), false);
  StartHost();
  EXPECT_TRUE(WaitUntil([] { return AccessibilityEnabled() == true; }, 3s)) << "not switched on";
  const TProgram plain{"qt-plain", OSTRANE_QT_TARGET, TargetTitle, false};
  {
    TAccessibleTarget target(Display, plain, OutDir, TargetAt, {}, OnBus);
    int n = WarmUp(target, 1);
    ExpectCapturedExactly(n, target, target.Widgets.at("button"));
  }
  Host.Stop();
  EXPECT_TRUE(WaitUntil([] { return AccessibilityEnabled() == false; }, 3s)) << "not switched back at the end";
  // Killed, it cannot switch back itself; its watcher does.
  StartHost();
  ASSERT_TRUE(WaitUntil([] { return AccessibilityEnabled() == true; }, 3s)) << "not switched on";
  kill(Host.Pid(), SIGKILL);
  EXPECT_TRUE(WaitUntil([] { return AccessibilityEnabled() == false; }, 5s)) << "not switched back after a kill";
  // Left as it is when the user says so.
  StartHost({"OSTRANE_KEEP_ACCESSIBILITY=1"});
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(AccessibilityEnabled(), false);
}

// The listing of a top-level's components, for naming a control to take.
TEST_F(AccessibleCaptureTest, ATopLevelListsItsControlsWithTheirRectangles) {
  for (const TProgram& program : Programs) {
    SCOPED_TRACE(program.Name);
    TAccessibleTarget target(Display, program, OutDir, TargetAt, {}, OnBus);
    std::vector<TAccessibleControl> controls = AccessibleControls(HWND(target.Window));
    auto named = [&](const std::string& name) -> const TAccessibleControl* {
      for (const auto& c : controls)
        if (c.Name == name) return &c;
      return nullptr;
    };
    auto rectOf = [](const TGeometry& g) { return RECT{g.X, g.Y, g.X + g.Width, g.Y + g.Height}; };
    const TAccessibleControl* press = named("Press");
    const TAccessibleControl* nested = named("Nested");
    const TAccessibleControl* label = named("Plain label");
    ASSERT_TRUE(press && nested && label);
    EXPECT_EQ(press->Role, "push button");
    EXPECT_EQ(press->Rect, rectOf(target.Widgets.at("button")));
    EXPECT_TRUE(press->Picked);
    EXPECT_EQ(nested->Rect, rectOf(target.Widgets.at("nested")));
    EXPECT_GT(nested->Depth, press->Depth) << "inside the group";
    EXPECT_FALSE(label->Picked) << "a label alone is part of the window";
    RECT handleRect;
    ASSERT_TRUE(GetWindowRect(press->Handle, &handleRect));
    EXPECT_EQ(handleRect, press->Rect);
  }
}

// A program that stopped answering holds a release for the look-up's
// budget at most; then its window is taken.
TEST_F(AccessibleCaptureTest, AProgramThatDoesNotAnswerGivesItsWindow) {
  StartHost();
  TAccessibleTarget target(Display, Programs[0], OutDir, TargetAt, {}, OnBus);
  TGeometry button = target.Widgets.at("button");
  // Known to the look-up first, so that only the answers are missing.
  int n = 1;
  ASSERT_TRUE(CaptureAt(n, button.CenterX(), button.CenterY()).has_value());
  target.Pause();
  Drag(Display, HostWindow, ButtonX(), ButtonY(), button.CenterX(), button.CenterY(), 1);
  auto released = std::chrono::steady_clock::now();
  auto image = Capture(n + 1, 3000ms);
  auto took = std::chrono::steady_clock::now() - released;
  target.Resume();
  ASSERT_TRUE(image.has_value());
  EXPECT_LT(took, 1s);
  EXPECT_EQ(image->Width, target.Client.Width);
  EXPECT_EQ(image->Height, target.Client.Height);
}

// Whether the area around the rectangle shows the outline: its outer ring
// just outside, its inner ring between that and the rectangle.
bool ShowsOutlineAround(const TTestImage& screen, const TGeometry& r) {
  auto ring = [&](int distance, uint32_t color) {
    for (int x = r.X - distance; x < r.X + r.Width + distance; x += 3)
      if (screen.At(x, r.Y - distance) != color || screen.At(x, r.Y + r.Height + distance - 1) != color) return false;
    for (int y = r.Y - distance; y < r.Y + r.Height + distance; y += 3)
      if (screen.At(r.X - distance, y) != color || screen.At(r.X + r.Width + distance - 1, y) != color) return false;
    return true;
  };
  return ring(4, OutlineOuter) && ring(3, OutlineOuter) && ring(2, OutlineInner) && ring(1, OutlineInner);
}

size_t CountColor(const TTestImage& image, uint32_t color) {
  size_t count = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) count += image.At(x, y) == color;
  return count;
}

TEST_F(AccessibleCaptureTest, DuringTheDragAnOutlineShowsWhatAReleaseTakes) {
  StartHost();
  TAccessibleTarget target(Display, Programs[0], OutDir, TargetAt, {}, OnBus);
  TGeometry widget = target.Widgets.at("nested");
  int n = WarmUp(target, 1);
  TTestImage expected = target.Settled(widget, widget.CenterX(), widget.CenterY());
  bool outlined = false;
  TTestImage during;
  auto image = CaptureWidget(n, target, widget, [&] {
    outlined = WaitUntil(
        [&] {
          during = Display.Screenshot();
          return ShowsOutlineAround(during, widget);
        },
        3s, 30ms);
    SaveScreenshot(Display, "outline-during-" + Mode());
  });
  EXPECT_TRUE(outlined) << "no outline around the nested button";
  ASSERT_TRUE(image.has_value());
  const char* shots = std::getenv("OSTRANE_SCREENSHOT_DIR");
  SavePng(*image, std::string(shots ? shots : "/tmp") + "/outline-capture-" + Mode() + ".png");
  EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  EXPECT_EQ(CountColor(*image, OutlineInner), 0u);
  // Gone after the release.
  EXPECT_TRUE(WaitUntil([&] { return !ShowsOutlineAround(Display.Screenshot(), widget); }, 2s));
  EXPECT_FALSE(Display.FindWindow("Ostrane outline").has_value());
}

TEST_F(AccessibleCaptureTest, TheOutlineFollowsThePointerToTheFrameAndTheScreen) {
  StartHost();
  TAccessibleTarget target(Display, Programs[1], OutDir, TargetAt, {}, OnBus);
  TGeometry check = target.Widgets.at("check");
  TGeometry screen{0, 0, Display.ScreenWidth(), Display.ScreenHeight()};
  // Over the frame's title bar with a window manager; the screen over the desktop.
  std::vector<std::pair<std::string, std::pair<TGeometry, std::pair<int, int>>>> stops = {
      {"check", {check, {check.CenterX(), check.CenterY()}}},
      {"desktop", {TGeometry{4, 4, screen.Width - 8, screen.Height - 8}, {screen.Width - 30, screen.Height - 30}}},
  };
  if (WithWindowManager())
    stops.push_back({"frame", {target.Frame, {target.Client.X + 40, (target.Frame.Y + target.Client.Y) / 2}}});
  Display.MovePointer(ButtonX(), ButtonY());
  ASSERT_TRUE(Display.WaitUntilHandled(HostWindow));
  Display.PressButton(1);
  for (const auto& [what, stop] : stops) {
    SCOPED_TRACE(what);
    Display.MovePointer(stop.second.first, stop.second.second);
    TTestImage shot;
    // The desktop's outline lies inside the screen's edges.
    EXPECT_TRUE(WaitUntil(
        [&] {
          shot = Display.Screenshot();
          return ShowsOutlineAround(shot, stop.first);
        },
        3s, 30ms));
    SaveScreenshot(Display, "outline-" + what + "-" + Mode());
  }
  Display.ReleaseButton(1);
  ASSERT_TRUE(Capture(1).has_value());
}

}  // namespace
