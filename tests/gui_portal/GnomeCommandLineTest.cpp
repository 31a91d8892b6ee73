// The command line in a GNOME session of its own (tests/gui/with-gnome.sh):
// GNOME Shell headless, its portal the only way to pixels. The whole
// screen against GNOME's own screenshot through the portal (its file read
// by another decoder), the session's refusals, and GNOME's screenshot
// dialog cancelled with Escape or left unanswered.

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/gui_commandline/CommandLineRun.h"

namespace {

using namespace CommandLineRun;

constexpr int ScreenWidth = 1280, ScreenHeight = 800;

class GnomeCommandLineTest : public TCommandLineTest {
 protected:
  GnomeCommandLineTest() : TCommandLineTest("ostrane-gnome") {}

  void SetUp() override {
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home && std::getenv("WAYLAND_DISPLAY")) << "run under tests/gui/with-gnome.sh";
    Home = home;
  }

  // The screenshots the portal wrote and nobody removed.
  std::vector<std::filesystem::path> LeftFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Home))
      if (entry.path().extension() == ".png") files.push_back(entry.path());
    return files;
  }

  // GNOME's screenshot of the screen as a plain portal client gets it: the
  // file the portal writes, read with libpng and removed.
  std::optional<TTestImage> GnomeScreenshot() {
    static int count = 0;
    const std::string options = "{'handle_token': <'oracle" + std::to_string(++count) + "'>}";
    TCommandResult call = RunCommand({"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                                      "--object-path", "/org/freedesktop/portal/desktop", "--method",
                                      "org.freedesktop.portal.Screenshot.Screenshot", "", options});
    EXPECT_EQ(call.Status, 0) << call.Errors;
    std::optional<TTestImage> image;
    WaitUntil(
        [&] {
          for (const auto& file : LeftFiles()) {
            std::this_thread::sleep_for(100ms);  // written whole
            image = LoadPngFile(file.string());
            std::filesystem::remove(file);
          }
          return image.has_value();
        },
        10s, 50ms);
    return image;
  }

  // --pick, the keys pressed again and again (once a second) until it
  // ends, since the dialog comes up when it is ready.
  TCommandResult PickWhile(const std::vector<std::string>& keys, int waitSeconds) {
    TCommandResult pick;
    std::atomic<bool> done = false;
    std::thread run([&] {
      pick = RunCommand({"env", "OSTRANE_PORTAL_WAIT=" + std::to_string(waitSeconds), OSTRANE_EXE, "capture", "--pick",
                         "-o", (Folder / "pick.png").string()},
                        "", 30s);
      done = true;
    });
    std::vector<std::string> press = {OSTRANE_GNOME_KEYS};
    press.insert(press.end(), keys.begin(), keys.end());
    while (!done && !keys.empty()) {
      std::this_thread::sleep_for(1s);
      if (!done) RunCommand(press, "", 10s);
    }
    run.join();
    return pick;
  }

  std::filesystem::path Home;
};

// The screen comes as GNOME shows it. It may change between two shots (the
// clock, a notice fading): a pair taken back to back is tried a few times.
TEST_F(GnomeCommandLineTest, TheScreenIsGnomesOwnScreenshot) {
  size_t differences = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::optional<TTestImage> gnome = GnomeScreenshot();
    ASSERT_TRUE(gnome) << "the portal wrote no screenshot";
    TTestImage ours = Capture({"--root"}, true);
    ASSERT_EQ(ours.Width, ScreenWidth);
    ASSERT_EQ(ours.Height, ScreenHeight);
    EXPECT_TRUE(LeftFiles().empty()) << "the portal's file was left behind";
    differences = CountDifferentPixels(ours, *gnome);
    if (differences == 0) break;
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(differences, 0u);
}

// The session itself says GNOME: what needs windows is refused.
TEST_F(GnomeCommandLineTest, WhatNeedsWindowsIsRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"capture", "--active"}, std::vector<std::string>{"list"}}) {
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 1) << result.Errors;
    EXPECT_NE(result.Errors.find("is not possible on GNOME"), std::string::npos) << result.Errors;
  }
}

// Escape in GNOME's screenshot dialog cancels the capture. Pressed twice
// each second until the capture ends: a first Escape may only leave the
// overview GNOME starts in, or come before the dialog is up.
TEST_F(GnomeCommandLineTest, EscapeInGnomesDialogCancels) {
  TCommandResult pick = PickWhile({"ff1b", "wait:300", "ff1b"}, 20);
  EXPECT_EQ(pick.Status, 1);
  EXPECT_EQ(pick.Errors, "ostrane: the capture was cancelled in the desktop's picker.\n");
  EXPECT_FALSE(std::filesystem::exists(Folder / "pick.png"));
}

// A dialog nobody answers is given up on at the bound, and closed.
TEST_F(GnomeCommandLineTest, AnUnansweredDialogIsClosedAtTheBound) {
  TCommandResult pick = PickWhile({}, 3);
  EXPECT_EQ(pick.Status, 1);
  EXPECT_EQ(pick.Errors, "ostrane: the desktop portal gave no screenshot within 3 seconds.\n");
  // The dialog's light face stood in the middle of the screen.
  std::this_thread::sleep_for(500ms);
  TTestImage after = Capture({"--root"}, true);
  ASSERT_EQ(after.Width, ScreenWidth);
  const uint32_t middle = after.At(ScreenWidth / 2, ScreenHeight / 2 + 20);
  EXPECT_LT(middle >> 16 & 0xFF, 0xC0) << std::hex << middle;
}

}  // namespace
