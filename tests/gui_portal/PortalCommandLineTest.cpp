// The command line where pixels come only through the desktop portal (as
// on GNOME), over the tests' own portal (tests/gui/with-portal.sh): the
// screen and the pick as the portal hands them out, its other answers,
// and the targets such a desktop does not allow.

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/gui_commandline/CommandLineRun.h"
#include "tests/gui_portal/TestPortalState.h"

namespace {

using namespace CommandLineRun;

TTestImage Expected(bool interactive) { return PortalPicture::Image(interactive); }

class PortalCommandLineTest : public TCommandLineTest {
 protected:
  PortalCommandLineTest() : TCommandLineTest("ostrane-portal") {}

  void SetUp() override {
    ASSERT_TRUE(Portal.Found()) << "run under tests/gui/with-portal.sh";
    Portal.Reset();
  }

  TTestPortalState Portal;
};

// The whole screen and the pick come as the portal hands them out, to
// standard output and to a file, and the portal's own file is gone.
TEST_F(PortalCommandLineTest, ScreenAndPickArePixelForPixelThePortals) {
  struct TCase {
    const char* Option;
    bool Interactive;
  } cases[] = {{"--root", false}, {"--pick", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Option);
    Portal.Reset();
    TTestImage image = Capture({c.Option}, true);
    EXPECT_EQ(CountDifferentPixels(image, Expected(c.Interactive)), 0u)
        << DescribeDifference(image, Expected(c.Interactive));
    const std::string file = (Folder / "capture.png").string();
    TCommandResult saved = Ostrane({"capture", c.Option, "-o", file});
    ASSERT_EQ(saved.Status, 0) << saved.Errors;
    TTestImage fromFile = LoadPngFile(file);
    EXPECT_EQ(CountDifferentPixels(fromFile, Expected(c.Interactive)), 0u);
    const std::string asked = std::string("interactive=") + (c.Interactive ? "1" : "0") + " modal=1\n";
    EXPECT_EQ(Portal.Requests(), asked + asked);
    EXPECT_TRUE(Portal.LeftFiles().empty()) << Portal.LeftFiles().front();
  }
}

// A file the portal names that was not written for this request is read
// but not removed: it may be the person's own.
TEST_F(PortalCommandLineTest, AnOlderFileIsReadButKept) {
  Portal.Answer("old");
  TTestImage image = Capture({"--root"}, true);
  EXPECT_EQ(CountDifferentPixels(image, Expected(false)), 0u);
  EXPECT_EQ(Portal.LeftFiles().size(), 1u);
  for (const std::string& file : Portal.LeftFiles()) std::filesystem::remove(Portal.Folder() / file);
}

// Every answer but a picture ends the command with status 1 and a message
// that says what happened; a portal that never answers is given up on.
TEST_F(PortalCommandLineTest, OtherAnswersFailWithTheirReason) {
  struct TCase {
    const char* Mode;
    std::string Message;
  } cases[] = {
      {"cancel", "ostrane: the capture was cancelled in the desktop's picker.\n"},
      {"other", "ostrane: the desktop portal could not take the screenshot.\n"},
      {"damaged", "unexpected end of the file"},
      {"missing", "No such file or directory"},
      {"silent", "ostrane: the desktop portal gave no screenshot within 2 seconds.\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    Portal.Answer(c.Mode);
    const auto start = std::chrono::steady_clock::now();
    TCommandResult result = RunCommand(
        {"env", "OSTRANE_PORTAL_WAIT=2", OSTRANE_EXE, "capture", "--pick", "-o", (Folder / "none.png").string()}, "",
        30s);
    EXPECT_EQ(result.Status, 1) << result.Errors;
    EXPECT_NE(result.Errors.find(c.Message), std::string::npos) << result.Errors;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(std::filesystem::exists(Folder / "none.png"));
    EXPECT_TRUE(Portal.LeftFiles().empty()) << Portal.LeftFiles().front();
  }
  // The request that was given up on is closed, so a picker would go away.
  EXPECT_NE(Portal.Requests().find("closed\n"), std::string::npos) << Portal.Requests();
}

// What needs windows, or a pointer drawn in, is refused with the reason.
TEST_F(PortalCommandLineTest, TargetsBeyondThePortalExitWithOne) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"capture", "--active"}, "ostrane: --active is not possible on GNOME: "},
      {{"capture", "--at", "10,10"}, "ostrane: --at is not possible on GNOME: "},
      {{"capture", "--name", "*"}, "ostrane: --name is not possible on GNOME: "},
      {{"capture", "--name", "*", "--control", "OK"}, "ostrane: --name is not possible on GNOME: "},
      {{"capture", "--window", "0x400001"}, "ostrane: --window is not possible on GNOME: "},
      {{"capture", "--monitor", "1"}, "ostrane: --monitor is not possible on GNOME: "},
      {{"capture", "--root", "--pointer"}, "ostrane: --pointer is not possible through the desktop portal"},
      {{"list"}, "ostrane: list is not possible on GNOME: "},
      {{"list", "--json"}, "ostrane: list is not possible on GNOME: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> args = c.Args;
    if (args[0] == "capture") args.insert(args.end(), {"-o", (Folder / "none.png").string()});
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 1) << result.Errors;
    EXPECT_EQ(result.Errors.find(c.Message), 0u) << result.Errors;
    EXPECT_EQ(result.Output, "");
  }
  EXPECT_EQ(Portal.Requests(), "");
}

// Elsewhere --root stays the desktop's own (here the X display's), and
// --pick asks the portal where one answers and says so where none does.
TEST_F(PortalCommandLineTest, OtherDesktopsKeepTheirRootAndPickThroughAPortal) {
  TCommandResult root = RunCommand({"env", "OSTRANE_DESKTOP=x11", OSTRANE_EXE, "capture", "--root"}, "", 30s);
  ASSERT_EQ(root.Status, 0) << root.Errors;
  EXPECT_NE(DecodeWithOurCodec(root.Output).Width, PortalPicture::SizeOf(false).Width);
  TTestImage pick =
      DecodeWithOurCodec(RunCommand({"env", "OSTRANE_DESKTOP=x11", OSTRANE_EXE, "capture", "--pick"}, "", 30s).Output);
  EXPECT_EQ(CountDifferentPixels(pick, Expected(true)), 0u);
  EXPECT_EQ(Portal.Requests(), "interactive=1 modal=1\n");
  TCommandResult noBus = RunCommand({"env", "OSTRANE_DESKTOP=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                                     OSTRANE_EXE, "capture", "--pick"},
                                    "", 30s);
  EXPECT_EQ(noBus.Status, 1);
  EXPECT_EQ(noBus.Errors, "ostrane: no session bus answers, so the desktop portal cannot be asked for a screenshot.\n");
}

}  // namespace
