// The program's command line against the capture target, on a virtual
// display with a window manager and without one: every exit status, the
// captures compared with the target's known pixels, with the screen and with
// what the window's capture button takes, standard output read back by our
// own PNG decoder, the files by independent readers and list's JSON by the
// toolkit's parser.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_capture/CaptureDrive.h"
#include "tests/gui_commandline/CommandLineRun.h"
#include "tests/support/TestData.h"

using namespace CaptureDrive;
using namespace CommandLineRun;
namespace fs = std::filesystem;

namespace {

constexpr int TargetX = 1100, TargetY = 120;

std::string IdText(TWindowId id) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(id));
  return text;
}

std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// The processes still running this program with the argument on our
// display (the tests of other displays may run at the same time).
std::vector<pid_t> ProgramsWithArgument(const std::string& argument) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = FileContents(entry.path() / "cmdline");
    std::string state = FileContents(entry.path() / "stat");
    size_t close = state.rfind(')');
    if (close != std::string::npos && close + 2 < state.size() && state[close + 2] == 'Z') continue;
    std::vector<std::string> args;
    for (size_t start = 0; start < cmdline.size();) {
      size_t end = cmdline.find('\0', start);
      if (end == std::string::npos) end = cmdline.size();
      args.push_back(cmdline.substr(start, end - start));
      start = end + 1;
    }
    if (args.empty() || args[0] != OSTRANE_EXE || std::find(args.begin(), args.end(), argument) == args.end())
      continue;
    const std::string environment = FileContents(entry.path() / "environ");
    const std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY") + '\0';
    if (environment.starts_with(display) || environment.find('\0' + display) != std::string::npos)
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

bool CloseColour(uint32_t a, uint32_t b, int margin) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > margin) return false;
  return true;
}

class CommandLineAppTest : public TCommandLineTest {
 protected:
  CommandLineAppTest() : TCommandLineTest("ostranecli") {}
  TTestImage Capture(const std::vector<std::string>& target) { return TCommandLineTest::Capture(target, true); }

  TTestDisplay Display;
};

}  // namespace

TEST_F(CommandLineAppTest, HelpAndVersionExitZeroAndUsageErrorsTwo) {
  TCommandResult help = Ostrane({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Output.starts_with("Usage: ostrane")) << help.Output;
  EXPECT_LE(std::count(help.Output.begin(), help.Output.end(), '\n'), 30);
  EXPECT_EQ(help.Errors, "");

  TCommandResult version = Ostrane({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_TRUE(version.Output.starts_with("Ostrane " OSTRANE_VERSION "\n")) << version.Output;
  // Read from the version resource: a copy without it has no version to tell.
  const fs::path plain = Folder / "ostrane-without-resources";
  ASSERT_EQ(RunCommand({"objcopy", "--rename-section", ".rsrc=.other", OSTRANE_EXE, plain.string()}).Status, 0);
  TCommandResult bare = RunCommand({plain.string(), "--version"});
  EXPECT_EQ(bare.Status, 0);
  EXPECT_EQ(bare.Output, "");

  const std::vector<std::vector<std::string>> wrong = {
      {"--bogus"},
      {"capture"},
      {"capture", "--root", "--frame"},
      {"capture", "--root", "-o", "shot.gif"},
      {"list", "--wide"},
      {"capture", "--at", "12"},
      {"one.png", "two.png"},
  };
  for (const auto& args : wrong) {
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 2) << args[0];
    EXPECT_EQ(result.Output, "");
    EXPECT_TRUE(result.Errors.starts_with("ostrane: ")) << result.Errors;
    EXPECT_NE(result.Errors.find("\nUsage: ostrane"), std::string::npos) << result.Errors;
  }
  EXPECT_TRUE(Ostrane({"--bogus"}).Errors.starts_with("ostrane: unknown option --bogus\n"));
  // A PNG image is not written to a terminal.
  TCommandResult terminal =
      RunCommand({"script", "-qec", std::string(OSTRANE_EXE) + " capture --root", "/dev/null"}, "", 30s);
  EXPECT_EQ(terminal.Status, 2);
  EXPECT_NE(terminal.Output.find("not writing a PNG image to a terminal"), std::string::npos) << terminal.Output;
}

TEST_F(CommandLineAppTest, ControlsAndChildrenComeOutPixelForPixel) {
  TTarget target(Display, TargetX, TargetY);
  auto [redX, redY] = ChildPoint(target, "target red");
  auto [yellowX, yellowY] = ChildPoint(target, "target yellow");
  auto [blueX, blueY] = ChildPoint(target, "target blue");
  struct {
    std::vector<std::string> Target;
    const char* Child;
  } cases[] = {
      {{"--name", CaptureTarget::Title, "--control", "target pattern"}, "target pattern"},
      {{"--name", "ostrane CAPTURE*", "--control", "*yell?w"}, "target yellow"},
      {{"--at", Point(redX, redY)}, "target red"},
      {{"--at", Point(yellowX, yellowY)}, "target yellow"},
      {{"--at", Point(blueX, blueY)}, "target blue"},
      {{"--window", IdText(target.Child("target bordered"))}, "target bordered"},
      {{"--window", std::to_string(target.Child("target green"))}, "target green"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target[0] + " " + c.Target[1]);
    TTestImage image = Capture(c.Target);
    EXPECT_EQ(CountDifferentPixels(image, ChildImage(c.Child)), 0u) << DescribeDifference(image, ChildImage(c.Child));
  }
}

TEST_F(CommandLineAppTest, WindowsComeWithTheirFrameAndTheRootIsTheScreen) {
  TTarget target(Display, TargetX, TargetY);
  const TGeometry client = target.Geometry(target.Window);
  const TGeometry frame = target.FrameGeometry();
  const TTestImage red = ChildImage("target red");
  Display.Activate(target.Window);
  ASSERT_TRUE(WaitUntil([&] { return Display.ActiveWindow() == target.Window; }, 10s, 100ms));
  const std::vector<std::vector<std::string>> whole = {
      {"--name", CaptureTarget::Title},
      {"--window", IdText(target.Window)},
      {"--active"},
  };
  for (const auto& args : whole) {
    SCOPED_TRACE(args[0]);
    TTestImage image = Capture(args);
    // What the screen shows of the window, frame and title bar included.
    TTestImage shown = Display.ScreenArea(frame);
    EXPECT_EQ(CountDifferentPixels(image, shown), 0u) << DescribeDifference(image, shown);
    EXPECT_EQ(image.Crop(client.X - frame.X + 20, client.Y - frame.Y + 20, red.Width, red.Height), red);
  }
  TTestImage screen = Capture({"--root"});
  EXPECT_EQ(screen.Width, Display.ScreenWidth());
  EXPECT_EQ(screen.Height, Display.ScreenHeight());
  EXPECT_EQ(screen.Crop(client.X + 20, client.Y + 100, 160, 120), ChildImage("target pattern"));
  // By the button's rule: the top-level's own background is the client
  // window, the empty desktop the screen, a title bar the frame.
  TTestImage background = Capture({"--at", Point(client.X + 5, client.Y + client.Height - 10)});
  EXPECT_EQ(background.Width, client.Width);
  EXPECT_EQ(background.Height, client.Height);
  TTestImage desktop = Capture({"--at", Point(Display.ScreenWidth() - 5, Display.ScreenHeight() - 5)});
  EXPECT_EQ(desktop.Width, Display.ScreenWidth());
  if (WithWindowManager()) {
    TTestImage titleBar = Capture({"--at", Point(client.X + 40, (frame.Y + client.Y) / 2)});
    EXPECT_EQ(titleBar.Width, frame.Width);
    EXPECT_EQ(titleBar.Height, frame.Height);
  }
}

TEST_F(CommandLineAppTest, FilesGetTheFormatOfTheirExtension) {
  TTarget target(Display, TargetX, TargetY);
  const TTestImage pattern = ChildImage("target pattern");
  const std::vector<std::string> control = {"capture",   "--name",         CaptureTarget::Title,
                                            "--control", "target pattern", "-o"};
  auto write = [&](const fs::path& path) {
    std::vector<std::string> args = control;
    args.push_back(path.string());
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Output, "") << "nothing on standard output with -o";
  };
  // An existing file is replaced.
  std::ofstream(Folder / "shot.png") << "old contents";
  write(Folder / "shot.png");
  EXPECT_EQ(DecodePng(FileContents(Folder / "shot.png")), pattern);
  write(Folder / "shot.BMP");
  EXPECT_EQ(DecodeBmp(FileContents(Folder / "shot.BMP")), pattern);
  write(Folder / "shot.jpeg");
  const std::string jpeg = FileContents(Folder / "shot.jpeg");
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  TCommandResult converted =
      RunCommand({"convert", (Folder / "shot.jpeg").string(), "-depth", "8", "png24:-"}, "", 20s);
  ASSERT_EQ(converted.Status, 0);
  TTestImage decoded = DecodePng(converted.Output);
  ASSERT_EQ(decoded.Width, pattern.Width);
  ASSERT_EQ(decoded.Height, pattern.Height);
  EXPECT_TRUE(CloseColour(decoded.At(100, 60), pattern.At(100, 60), 24));
}

// Two captures started together under one counted name take two numbers;
// the time fields are the capture's; -o with --clipboard saves and copies.
TEST_F(CommandLineAppTest, PatternNamesNeverCollide) {
  TTarget target(Display, TargetX, TargetY);
  const TTestImage pattern = ChildImage("target pattern");
  std::ofstream(Folder / "race-1.png") << "kept";
  std::vector<TTestProcess> racers;
  for (int i = 0; i < 2; ++i)
    racers.emplace_back(std::vector<std::string>{OSTRANE_EXE, "capture", "--name", CaptureTarget::Title, "--control",
                                                 "target pattern", "-o", (Folder / "race-%n.png").string()},
                        "/dev/null");
  for (TTestProcess& racer : racers) {
    std::optional<int> status = racer.WaitExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
  }
  EXPECT_EQ(FileContents(Folder / "race-1.png"), "kept");
  EXPECT_EQ(DecodePng(FileContents(Folder / "race-2.png")), pattern);
  EXPECT_EQ(DecodePng(FileContents(Folder / "race-3.png")), pattern);
  EXPECT_FALSE(fs::exists(Folder / "race-4.png"));

  ClearClipboard();
  const std::time_t before = std::time(nullptr);
  TCommandResult both = Ostrane({"capture", "--name", CaptureTarget::Title, "--control", "target pattern", "-o",
                                 (Folder / "%Y%m%d-%H%M%S.png").string(), "--clipboard"},
                                10s);
  ASSERT_EQ(both.Status, 0) << both.Errors;
  std::vector<fs::path> stamped;
  for (const auto& entry : fs::directory_iterator(Folder))
    if (entry.path().filename().string().find('-') == 8) stamped.push_back(entry.path());
  ASSERT_EQ(stamped.size(), 1u);
  std::tm local{};
  localtime_r(&before, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &local);
  EXPECT_TRUE(stamped[0].filename().string().starts_with(day)) << stamped[0];
  EXPECT_EQ(DecodePng(FileContents(stamped[0])), pattern);
  std::optional<std::string> copied = ReadClipboard("image/png");
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(DecodeWithOurCodec(*copied), pattern);
  auto other = PutClipboardText("taken");
  EXPECT_TRUE(WaitUntil([] { return ProgramsWithArgument("target pattern").empty(); }, 10s));
}

// Three monitors of different sizes, with gaps, set up on the virtual
// screen and taken down again.
class TMonitorLayout {
 public:
  struct TMonitor {
    const char* Name;
    int X, Y, Width, Height;
  };
  static constexpr TMonitor Monitors[] = {
      {"left", 0, 0, 1000, 700}, {"right", 1100, 150, 800, 600}, {"low", 300, 780, 400, 300}};
  TMonitorLayout() {
    for (const TMonitor& m : Monitors) {
      const std::string geometry = std::to_string(m.Width) + "/300x" + std::to_string(m.Height) + "/200+" +
                                   std::to_string(m.X) + "+" + std::to_string(m.Y);
      // The first takes over the output, so the screen's own monitor goes.
      EXPECT_EQ(RunCommand({"xrandr", "--setmonitor", m.Name, geometry, &m == Monitors ? "screen" : "none"}).Status,
                0);
    }
  }
  ~TMonitorLayout() {
    for (const TMonitor& m : Monitors) RunCommand({"xrandr", "--delmonitor", m.Name});
  }
};

// The monitors are listed first, taken by number or name, and a point on
// the empty desktop takes the monitor there: each exactly what the screen
// shows inside it, nothing of the screen outside every monitor.
TEST_F(CommandLineAppTest, MonitorsAreListedAndTakenAlone) {
  TTarget target(Display, TargetX, TargetY);
  TMonitorLayout layout;
  TCommandResult list = Ostrane({"list"});
  ASSERT_EQ(list.Status, 0);
  EXPECT_TRUE(list.Output.starts_with("monitor 1 left 0,0 1000x700\nmonitor 2 right 1100,150 800x600\n"
                                      "monitor 3 low 300,780 400x300\n"))
      << list.Output;
  TCommandResult json = Ostrane({"list", "--json"});
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.Output));
  ASSERT_TRUE(document.isArray()) << json.Output;
  EXPECT_EQ(document.array()[1].toObject()["monitor"].toInt(), 2);
  EXPECT_EQ(document.array()[1].toObject()["name"].toString(), "right");
  EXPECT_EQ(document.array()[1].toObject()["width"].toInt(), 800);

  const TTestImage screen = Capture({"--root"});
  ASSERT_EQ(screen.Width, 1920);
  for (size_t i = 0; i < std::size(TMonitorLayout::Monitors); ++i) {
    const auto& m = TMonitorLayout::Monitors[i];
    SCOPED_TRACE(m.Name);
    const TTestImage expected = screen.Crop(m.X, m.Y, m.Width, m.Height);
    EXPECT_EQ(Capture({"--monitor", std::to_string(i + 1)}), expected);
    EXPECT_EQ(Capture({"--monitor", m.Name}), expected);
  }
  // The target window lies on "right"; a point beside it on that monitor's
  // empty desktop takes the monitor, a point in the gap the whole screen.
  EXPECT_EQ(Capture({"--at", "1850,700"}), screen.Crop(1100, 150, 800, 600));
  EXPECT_EQ(Capture({"--at", "1050,100"}), screen);
  TCommandResult unknown = Ostrane({"capture", "--monitor", "4", "-o", (Folder / "none.png").string()});
  EXPECT_EQ(unknown.Status, 3);
  EXPECT_NE(unknown.Errors.find("  monitor 3 low 300,780 400x300\n"), std::string::npos) << unknown.Errors;
}

// --pointer draws the pointer at its hotspot, over the window only when it
// lies inside; without it the image never holds the pointer.
TEST_F(CommandLineAppTest, ThePointerIsDrawnOnlyWhenAsked) {
  TTestProcess target({OSTRANE_CAPTURE_TARGET, "--at", "300,200", "--title", "pointer target", "--cursor"},
                      "/dev/null");
  const TGeometry frame = Display.SteadyGeometry(Display.TopLevelFrame(Display.WaitForWindow("pointer target")));
  const int x = frame.X + 150, y = frame.Y + 120;
  Display.MovePointer(x, y);
  const std::vector<std::string> window = {"--name", "pointer target"};
  ASSERT_TRUE(WaitUntil([&] { return Display.CurrentCursor().Width == CaptureTarget::CursorSize; }, 5s));
  std::vector<std::string> withPointer = window;
  withPointer.push_back("--pointer");
  const TTestImage plain = Capture(window), drawn = Capture(withPointer);
  ASSERT_EQ(plain.Width, frame.Width);
  TTestImage expected = plain;
  const int left = x - frame.X - CaptureTarget::CursorHotX, top = y - frame.Y - CaptureTarget::CursorHotY;
  for (int cy = 0; cy < CaptureTarget::CursorSize; ++cy)
    for (int cx = 0; cx < CaptureTarget::CursorSize; ++cx) {
      const bool edge = cx == 0 || cy == 0 || cx == CaptureTarget::CursorSize - 1 || cy == CaptureTarget::CursorSize - 1;
      expected.At(left + cx, top + cy) = edge ? 0xFF0000 : 0x00FF00;
    }
  EXPECT_EQ(drawn, expected) << DescribeDifference(drawn, expected);
  EXPECT_EQ(Capture(window), plain) << "nothing of the pointer without the option";
  // The pointer outside the window: nothing is drawn.
  Display.MovePointer(frame.X + frame.Width + 40, frame.Y + 10);
  EXPECT_EQ(Capture(withPointer), plain);
}

TEST_F(CommandLineAppTest, TheClipboardIsServedUntilAnotherProgramTakesIt) {
  TTarget target(Display, TargetX, TargetY);
  ClearClipboard();
  // The command returns once the clipboard is its own, its output closed.
  TCommandResult result =
      Ostrane({"capture", "--name", CaptureTarget::Title, "--control", "target pattern", "--clipboard"}, 10s);
  ASSERT_EQ(result.Status, 0) << result.Errors;
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Errors, "");
  EXPECT_TRUE(ClipboardOffers("image/png"));
  EXPECT_TRUE(ClipboardOffers("image/bmp"));
  for (const char* format : {"image/png", "image/bmp"}) {
    std::optional<std::string> bytes = ReadClipboard(format);
    ASSERT_TRUE(bytes.has_value()) << format;
    TTestImage image = std::string(format) == "image/png" ? DecodeWithOurCodec(*bytes) : DecodeBmp(*bytes);
    EXPECT_EQ(CountDifferentPixels(image, ChildImage("target pattern")), 0u) << format;
  }
  EXPECT_EQ(ProgramsWithArgument("target pattern").size(), 1u) << "served from the background";
  // Another program takes the clipboard: the background process ends.
  {
    auto other = PutClipboardText("taken");
    EXPECT_TRUE(WaitUntil([] { return ProgramsWithArgument("target pattern").empty(); }, 10s));
    EXPECT_EQ(ReadClipboardText().value_or(""), "taken");
  }
}

#ifdef CLIPBOARD_PEER
TEST_F(CommandLineAppTest, AClipboardManagerSavesTheImageAndTheServerEnds) {
  TTarget target(Display, TargetX, TargetY);
  ClearClipboard();
  const std::string log = (Folder / "manager.log").string(), saved = (Folder / "manager.saved").string();
  TTestProcess manager({CLIPBOARD_PEER, "manager", saved}, log);
  ASSERT_TRUE(WaitUntil([&] { return FileContents(log).find("ready") != std::string::npos; }, 5s));
  TCommandResult result =
      Ostrane({"capture", "--name", CaptureTarget::Title, "--control", "target yellow", "--clipboard"}, 10s);
  ASSERT_EQ(result.Status, 0) << result.Errors;
  EXPECT_TRUE(WaitUntil([] { return ProgramsWithArgument("target yellow").empty(); }, 10s))
      << "the background process ends once the manager has the image";
  const std::string formats = FileContents(saved);
  EXPECT_TRUE(formats.starts_with("image/png ")) << formats;
  EXPECT_NE(formats.find("\nimage/bmp "), std::string::npos) << formats;
  std::optional<TTestImage> kept = ReadClipboardImage();
  ASSERT_TRUE(kept.has_value()) << "the manager holds the image now";
  EXPECT_EQ(*kept, ChildImage("target yellow"));
  manager.Stop(500ms);
}
#endif

TEST_F(CommandLineAppTest, TheDelayComesBeforeTheTargetIsLookedFor) {
  // The window appears only after the command has started.
  const fs::path shot = Folder / "late.png";
  TTestProcess command(
      {OSTRANE_EXE, "capture", "--delay", "4", "--name", "late target", "--control", "target red", "-o", shot.string()},
      "/tmp/ostrane-command-line-delay.log");
  TTestProcess late({OSTRANE_CAPTURE_TARGET, "--at", "200,200", "--title", "late target"}, "/dev/null");
  Display.WaitForWindow("late target");
  std::optional<int> status = command.WaitExit(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(DecodePng(FileContents(shot)), ChildImage("target red"));
}

// The delay counts down in the pointer monitor's top-right corner, never in
// the image; --quiet shows nothing; Escape cancels with exit status 1.
TEST_F(CommandLineAppTest, TheDelayCountsDownAndEscapeCancels) {
  Display.MovePointer(700, 500);
  const fs::path shot = Folder / "counted.png";
  TTestProcess counted({OSTRANE_EXE, "capture", "--root", "--delay", "2", "-o", shot.string()}, "/dev/null");
  const TWindowId countdown = Display.WaitForWindow("Ostrane countdown", 5s);
  const TGeometry plate = Display.Geometry(countdown).value_or(TGeometry{});
  EXPECT_EQ(plate.X + plate.Width, Display.ScreenWidth() - 24);
  EXPECT_EQ(plate.Y, 24);
  EXPECT_TRUE(WaitUntil([&] { return Display.ScreenArea(plate).Pixels[0] == 0x202020; }, 2s));
  std::optional<int> status = counted.WaitExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(Display.FindWindow("Ostrane countdown").has_value());
  const TTestImage image = DecodePng(FileContents(shot));
  EXPECT_EQ(image.Crop(plate.X, plate.Y, plate.Width, plate.Height), Display.ScreenArea(plate))
      << "the image shows the screen under the countdown";

  TTestProcess quiet({OSTRANE_EXE, "capture", "--root", "--delay", "1.5", "--quiet", "-o", shot.string()},
                     "/dev/null");
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(Display.FindWindow("Ostrane countdown").has_value());
  EXPECT_EQ(quiet.WaitExit(10s).value_or(-1), 0);

  const std::string log = (Folder / "cancelled.log").string();
  TTestProcess cancelled({OSTRANE_EXE, "capture", "--root", "--delay", "8", "-o", (Folder / "no.png").string()}, log);
  Display.WaitForWindow("Ostrane countdown", 5s);
  Display.KeyChord("Escape");
  status = cancelled.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "Escape ends the countdown";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(FileContents(log), "ostrane: the capture was cancelled with Escape.\n");
  EXPECT_FALSE(fs::exists(Folder / "no.png"));
}

TEST_F(CommandLineAppTest, FailuresExitOneWithTheProgramsMessage) {
  const fs::path unwritable = Folder / "no such folder" / "shot.png";
  TCommandResult result = Ostrane({"capture", "--root", "-o", unwritable.string()});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Errors, "ostrane: the folder " + unwritable.parent_path().string() + " does not exist.\n");
  EXPECT_FALSE(fs::exists(unwritable.parent_path()));

  TCommandResult noDisplay =
      RunCommand({"env", "-u", "DISPLAY", OSTRANE_EXE, "capture", "--root", "-o", (Folder / "x.png").string()});
  EXPECT_EQ(noDisplay.Status, 1);
  EXPECT_EQ(noDisplay.Errors, "ostrane: Ostrane needs an X11 display and could not open one (DISPLAY is not set).\n");
  TCommandResult listNoDisplay = RunCommand({"env", "DISPLAY=:99999", OSTRANE_EXE, "list"});
  EXPECT_EQ(listNoDisplay.Status, 1);
  EXPECT_NE(listNoDisplay.Errors.find("could not open display \":99999\""), std::string::npos);
  EXPECT_EQ(listNoDisplay.Output, "");
}

TEST_F(CommandLineAppTest, NoMatchOrManyExitThreeWithTheCandidates) {
  TTarget target(Display, TargetX, TargetY);
  TTestProcess left({OSTRANE_CAPTURE_TARGET, "--at", "60,80", "--title", "twin left"}, "/dev/null");
  TTestProcess right({OSTRANE_CAPTURE_TARGET, "--at", "60,480", "--title", "twin right"}, "/dev/null");
  TWindowId leftWindow = Display.WaitForWindow("twin left");
  TWindowId rightWindow = Display.WaitForWindow("twin right");
  Display.SteadyGeometry(Display.TopLevelFrame(rightWindow));

  struct {
    std::vector<std::string> Args;
    const char* Message;
    std::vector<std::string> Candidates;
    int Lines = 0;  // of the whole report, when it is known
  } cases[] = {
      {{"--name", "twin*"}, "2 window titles match \"twin*\"", {IdText(leftWindow), IdText(rightWindow)}, 4},
      {{"--name", "nothing like it"},
       "no window title matches \"nothing like it\"",
       {IdText(target.Window) + "  ", "  " + std::string(CaptureTarget::Title) + "\n", "  twin left\n"}},
      {{"--name", "*target", "--control", "target purple"},
       "no control of \"Ostrane capture target\" matches \"target purple\"",
       {IdText(target.Child("target yellow")), "  target yellow\n"}},
      {{"--name", "*target", "--control", "target [gr]*"},
       "2 controls of \"Ostrane capture target\" match \"target [gr]*\"",
       {IdText(target.Child("target red")), IdText(target.Child("target green"))},
       4},
      {{"--window", "0x7ffffff0"}, "there is no window 0x7ffffff0", {"  twin right\n"}},
      {{"--at", "-1,5"}, "-1,5 is not on the screen, which is 0,0 1920x1080", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> args = {"capture"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 3);
    EXPECT_EQ(result.Output, "");
    EXPECT_TRUE(result.Errors.starts_with("ostrane: " + std::string(c.Message) + "\n")) << result.Errors;
    for (const std::string& candidate : c.Candidates)
      EXPECT_NE(result.Errors.find(candidate), std::string::npos) << candidate << " in\n" << result.Errors;
    if (c.Lines) {
      EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), c.Lines) << result.Errors;
    }
  }
  // Without a window manager nothing is active until something takes the focus.
  if (!WithWindowManager()) {
    Display.Activate(Display.Root());
    TCommandResult none = Ostrane({"capture", "--active"});
    EXPECT_EQ(none.Status, 3) << none.Errors;
    EXPECT_TRUE(none.Errors.starts_with("ostrane: no window is active\n")) << none.Errors;
  }
}

TEST_F(CommandLineAppTest, ListShowsTheWindowsTheirChildrenAndJson) {
  TTarget target(Display, TargetX, TargetY);
  const TGeometry frame = target.FrameGeometry();
  const std::string line = IdText(target.Window) + "  " + Point(frame.X, frame.Y) + " " + std::to_string(frame.Width) +
                           "x" + std::to_string(frame.Height) + "  " + std::string(CaptureTarget::Title) + "\n";
  TCommandResult plain = Ostrane({"list"});
  EXPECT_EQ(plain.Status, 0);
  EXPECT_NE(plain.Output.find(line), std::string::npos) << plain.Output;
  EXPECT_EQ(plain.Output.find("target red"), std::string::npos) << "children only with --tree";

  TCommandResult tree = Ostrane({"list", "--tree"});
  EXPECT_EQ(tree.Status, 0);
  const TGeometry yellow = target.Geometry(target.Child("target yellow"));
  EXPECT_NE(tree.Output.find("\n    " + IdText(target.Child("target yellow")) + "  " + Point(yellow.X, yellow.Y) +
                             " 50x40  target yellow\n"),
            std::string::npos)
      << tree.Output;

  TCommandResult json = Ostrane({"list", "--json", "--tree"});
  EXPECT_EQ(json.Status, 0);
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.Output), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json.Output;
  ASSERT_TRUE(document.isArray());
  QJsonObject entry;
  for (const QJsonValue& value : document.array())
    if (value.toObject()["title"].toString() == CaptureTarget::Title) entry = value.toObject();
  ASSERT_FALSE(entry.isEmpty()) << json.Output;
  EXPECT_EQ(entry["id"].toInteger(), static_cast<qint64>(target.Window));
  EXPECT_EQ(entry["x"].toInt(), frame.X);
  EXPECT_EQ(entry["y"].toInt(), frame.Y);
  EXPECT_EQ(entry["width"].toInt(), frame.Width);
  EXPECT_EQ(entry["height"].toInt(), frame.Height);
  // Every child with its rectangle, border included, and its own children.
  std::set<std::string> names;
  std::function<void(const QJsonArray&)> visit = [&](const QJsonArray& children) {
    for (const QJsonValue& value : children) {
      QJsonObject child = value.toObject();
      const std::string name = child["name"].toString().toStdString();
      names.insert(name);
      const TGeometry g = target.Geometry(child["id"].toInteger());
      const int border = name == "target bordered" ? 4 : 0;
      EXPECT_EQ(child["x"].toInt(), g.X - border) << name;
      EXPECT_EQ(child["y"].toInt(), g.Y - border) << name;
      EXPECT_EQ(child["width"].toInt(), g.Width + 2 * border) << name;
      EXPECT_EQ(child["height"].toInt(), g.Height + 2 * border) << name;
      visit(child["children"].toArray());
    }
  };
  visit(entry["children"].toArray());
  for (const auto& child : CaptureTarget::Children) EXPECT_TRUE(names.count(child.Name)) << child.Name;
  EXPECT_TRUE(names.count("target notched"));

  TCommandResult flat = Ostrane({"list", "--json"});
  QJsonDocument flatDocument = QJsonDocument::fromJson(QByteArray::fromStdString(flat.Output), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << flat.Output;
  for (const QJsonValue& value : flatDocument.array()) EXPECT_FALSE(value.toObject().contains("children"));
}

TEST_F(CommandLineAppTest, TheWindowStartsWithTheFileOpenedAsOpenWould) {
  TTestImage picture(48, 32, 0x2040C0);
  for (int x = 0; x < 48; ++x) picture.At(x, 5) = 0xFFFF00;
  SavePng(picture, (Folder / "picture.png").string());
  {
    TTestProcess app({OSTRANE_EXE, (Folder / "picture.png").string()}, "/tmp/ostrane-command-line-app.log");
    TWindowId window = Display.WaitForWindow("Ostrane", 20s);
    TGeometry client = Display.SteadyGeometry(window);
    // The view sits below the buttons, inside its one-pixel frame.
    EXPECT_TRUE(WaitUntil(
        [&] {
          return Display.ScreenArea({client.X + 1, client.Y + 49, 48, 32}) == picture;
        },
        15s, 100ms))
        << DescribeDifference(Display.ScreenArea({client.X + 1, client.Y + 49, 48, 32}), picture);
    app.Stop();
  }
  // The Open command's messages, the file name as a full path.
  std::ofstream(Folder / "notes.png") << "not a picture\n";
  for (const char* title : {"Invalid file type", "File not found"}) {
    SCOPED_TRACE(title);
    const fs::path file = std::string(title) == "File not found" ? Folder / "missing.png" : Folder / "notes.png";
    fs::current_path(Folder);
    TTestProcess app({OSTRANE_EXE, file.filename().string()}, "/tmp/ostrane-command-line-app.log");
    TWindowId box = Display.WaitForWindow(title, 20s);
    EXPECT_TRUE(WaitUntil([&] { return Display.IsShown(box); }, 10s));
    EXPECT_TRUE(Display.FindWindow("Ostrane").has_value()) << "the window is there behind the message";
    SaveScreenshot(Display, std::string("command-line-open-") + title + (WithWindowManager() ? "-wm" : "-nowm"));
    app.Stop();
  }
}

TEST_F(CommandLineAppTest, TheCommandLineTakesWhatTheButtonTakes) {
  TTarget target(Display, TargetX, TargetY);
  ClearClipboard();
  TTestProcess app({OSTRANE_EXE}, "/tmp/ostrane-command-line-app.log");
  TWindowId window = Display.WaitForWindow("Ostrane");
  TGeometry main = Display.SteadyGeometry(window);
  // Drawn, so the program is past its start and takes input.
  ASSERT_TRUE(WaitUntil([&] { return Display.ShowsDarkText({main.X + 483, main.Y + 11, 98, 19}); }, 10s, 50ms));
  const TGeometry client = target.Geometry(target.Window);
  const TGeometry frame = target.FrameGeometry();
  std::vector<std::pair<int, int>> points = {ChildPoint(target, "target pattern"),
                                             {client.X + 5, client.Y + client.Height - 10}};
  if (WithWindowManager()) points.push_back({client.X + 40, (frame.Y + client.Y) / 2});
  for (auto [x, y] : points) {
    SCOPED_TRACE(Point(x, y));
    ClearClipboard();
    int maps = Display.MapCount(window);
    Drag(Display, window, main.X + MainForm::CaptureButton.X, main.Y + MainForm::CaptureButton.Y, x, y, 1);
    ASSERT_TRUE(WaitUntil(
        [&] { return Display.MapCount(window) > maps && Display.IsShown(window) && Display.Geometry(window) == main; },
        10s, 50ms));
    std::optional<TTestImage> button;
    WaitUntil(
        [&] {
          Display.KeyChord("Ctrl+C");
          return WaitUntil([&] { return (button = ReadClipboardImage()).has_value(); }, 2s, 100ms);
        },
        30s, 0ms);
    ASSERT_TRUE(button.has_value()) << "the window copied nothing";
    TTestImage command = Capture({"--at", Point(x, y)});
    EXPECT_EQ(CountDifferentPixels(command, *button), 0u) << DescribeDifference(command, *button);
  }
  app.Stop();
}
