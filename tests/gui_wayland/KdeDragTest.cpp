// The capture button in a KWin session: the program on XWayland, a native
// Wayland GTK 3 program of known widgets beside it, the drag made with
// KWin's fake input, the result read from the clipboard after Ctrl+C and
// compared with KWin's own screenshot of the place, in device pixels at the
// session's scale; places in KWin's logical pixels.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"
#include "tests/gui_support/GuiSupport.h"
#include "tests/gui_wayland/KWinSession.h"

namespace {

using namespace GuiTest;
using namespace KWinSession;

const char* const TargetTitle = "KWin GTK Target";
constexpr int ScreenWidth = 1280, ScreenHeight = 800;

std::string Move(int x, int y) { return "move:" + std::to_string(x) + "," + std::to_string(y); }

class KdeDragTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Bus = TDBusConnection::OpenSession(2000);
    ASSERT_TRUE(Bus);
    std::string report = "/tmp/ostrane-kde-drag-" + std::to_string(getpid());
    Target = std::make_unique<TTestProcess>(
        std::vector<std::string>{"env", "GDK_BACKEND=wayland", OSTRANE_GTK_TARGET, TargetTitle, report});
    Program = std::make_unique<TTestProcess>(std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", OSTRANE_EXE});
    WaitUntil([&] { return std::filesystem::exists(report) && KWinFrame(*Bus, "Ostrane"); }, 10s);
    std::ifstream places(report);
    std::string name;
    TBox box;
    while (places >> name >> box.X >> box.Y >> box.Width >> box.Height) Widgets[name] = box;
    std::filesystem::remove(report);
    MoveWindow(*Bus, TargetTitle, 740, 300);
    Scale = KWinScreen(*Bus).Scale;
  }
  static void TearDownTestSuite() {
    Program.reset();
    Target.reset();
    Bus.reset();
  }

  void SetUp() override {
    ASSERT_FALSE(Widgets.empty()) << "the target did not show";
    WaitUntil([&] {
      auto frame = KWinFrame(*Bus, TargetTitle);
      return frame && frame->X == 740 && frame->Y == 300;
    });
    Frame = *KWinFrame(*Bus, TargetTitle);
    // KWin's frame: a title bar above, and the same border on the other
    // three sides.
    Border = (Frame.Width - AccessibleTarget::ClientWidth) / 2;
    TitleBar = Frame.Height - AccessibleTarget::ClientHeight - Border;
    Client = {Frame.X + Border, Frame.Y + TitleBar, AccessibleTarget::ClientWidth, AccessibleTarget::ClientHeight};
  }

  // At the screen's corner, active.
  void PlaceProgram() {
    MoveWindow(*Bus, "Ostrane", 0, 0);
    ActivateWindow(*Bus, "Ostrane");
    WaitUntil([&] {
      auto frame = KWinFrame(*Bus, "Ostrane");
      return frame && frame->X == 0 && frame->Y == 0;
    });
    ProgramFrame = *KWinFrame(*Bus, "Ostrane");
    std::this_thread::sleep_for(200ms);
  }

  // KWin's picture of the place while the target is active, as it is when
  // the button takes it.
  TTestImage Expected(const TBox& box) {
    ActivateWindow(*Bus, TargetTitle);
    std::this_thread::sleep_for(300ms);
    const TBox device = box.Scaled(Scale);
    return KWinScreen(*Bus).Image.Crop(device.X, device.Y, device.Width, device.Height);
  }

  // Copies the program's image to the clipboard and reads it.
  std::optional<TTestImage> Copied() {
    ActivateWindow(*Bus, "Ostrane");
    std::this_thread::sleep_for(200ms);
    RunCommand({OSTRANE_KWIN_FAKE_INPUT, "hold:" + std::to_string(KEY_LEFTCTRL), "key:" + std::to_string(KEY_C),
                "let:" + std::to_string(KEY_LEFTCTRL)});
    std::optional<TTestImage> image;
    WaitUntil([&] { return (image = ReadClipboardImage()).has_value(); }, 3s, 100ms);
    return image;
  }

  // The steps that press the button and travel to the point.
  std::vector<std::string> PressAndTravel(int x, int y) {
    // The button, as the form lays it out, below KWin's title bar.
    const int buttonX = ProgramFrame.X + Border + 480 + 52, buttonY = ProgramFrame.Y + TitleBar + 8 + 12;
    return {OSTRANE_KWIN_FAKE_INPUT,
            Move(buttonX, buttonY),
            "wait:200",
            "down",
            "wait:300",
            Move((buttonX + x) / 2, (buttonY + y) / 2),
            "wait:100",
            Move(x, y),
            "wait:400"};
  }

  // Presses the button, travels to the point and releases there; then
  // reads what the program took.
  std::optional<TTestImage> Drag(int x, int y) {
    PlaceProgram();
    std::vector<std::string> steps = PressAndTravel(x, y);
    steps.push_back("up");
    TCommandResult drag = RunCommand(steps, "", 10s);
    EXPECT_EQ(drag.Status, 0) << drag.Errors;
    // The form shows again once the copy is done.
    std::this_thread::sleep_for(1500ms);
    return Copied();
  }

  // A widget where the screen shows it: the window's origin added to where
  // the program says (in device pixels). The toolkit draws at the scale
  // rounded up, and KWin scales that down.
  TBox OnScreen(const std::string& name) {
    TBox box = Widgets[name];
    const int toolkit = int(std::ceil(Scale));
    return {Client.X + box.X / toolkit, Client.Y + box.Y / toolkit, box.Width / toolkit, box.Height / toolkit};
  }

  static inline std::unique_ptr<TDBusConnection> Bus;
  static inline std::unique_ptr<TTestProcess> Target, Program;
  static inline std::map<std::string, TBox> Widgets;
  static inline double Scale = 1;
  TBox Frame, Client, ProgramFrame;
  int Border = 0, TitleBar = 0;
};

TEST_F(KdeDragTest, AReleaseTakesWhatIsThere) {
  const TBox press = OnScreen("button");
  struct TCase {
    const char* Name;
    int X, Y;
    TBox Taken;
  } cases[] = {
      {"a button of the program, through the accessibility bus", press.X + 10, press.Y + 10, press},
      {"the window's content", Client.X + 400, Client.Y + 300, Client},
      {"the title bar KWin draws: the window with its frame", Frame.X + 150, Frame.Y + TitleBar / 2, Frame},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = Drag(c.X, c.Y);
    ASSERT_TRUE(image) << "nothing on the clipboard";
    TTestImage expected = Expected(c.Taken);
    EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
  }
}

// Escape during the drag ends it: no capture, the last one stays.
TEST_F(KdeDragTest, EscapeCancelsTheDrag) {
  const TBox press = OnScreen("button");
  auto before = Drag(press.X + 10, press.Y + 10);
  ASSERT_TRUE(before) << "nothing on the clipboard";
  PlaceProgram();
  std::vector<std::string> steps = PressAndTravel(Frame.X + 150, Frame.Y + TitleBar / 2);
  for (std::string step : {"key:" + std::to_string(KEY_ESC), std::string("wait:300"), std::string("up")})
    steps.push_back(step);
  TCommandResult drag = RunCommand(steps, "", 10s);
  EXPECT_EQ(drag.Status, 0) << drag.Errors;
  std::this_thread::sleep_for(500ms);
  auto after = Copied();
  ASSERT_TRUE(after);
  EXPECT_EQ(CountDifferentPixels(*after, *before), 0u) << DescribeDifference(*after, *before);
}

// A release on our own form, shrunk in the screen's corner, takes nothing:
// the last capture stays.
TEST_F(KdeDragTest, AReleaseOnOurOwnFormTakesNothing) {
  const TBox press = OnScreen("button");
  auto before = Drag(press.X + 10, press.Y + 10);
  ASSERT_TRUE(before) << "nothing on the clipboard";
  auto after = Drag(ProgramFrame.X + 10, ProgramFrame.Y + TitleBar + 10);
  ASSERT_TRUE(after);
  EXPECT_EQ(CountDifferentPixels(*after, *before), 0u) << DescribeDifference(*after, *before);
}

// On the empty screen the screen is taken, without our own window and
// without the outline.
TEST_F(KdeDragTest, TheEmptyScreenComesWithoutOurWindow) {
  auto image = Drag(300, 700);
  ASSERT_TRUE(image) << "nothing on the clipboard";
  ASSERT_EQ(image->Width, std::lround(ScreenWidth * Scale));
  ASSERT_EQ(image->Height, std::lround(ScreenHeight * Scale));
  TTestImage expected = Expected(Client);
  const TBox client = Client.Scaled(Scale), program = ProgramFrame.Scaled(Scale);
  const TTestImage window = image->Crop(client.X, client.Y, client.Width, client.Height);
  EXPECT_EQ(CountDifferentPixels(window, expected), 0u) << DescribeDifference(window, expected);
  // Where our window was, up to the target's shadow, the empty screen's
  // colour; and none of the outline's either.
  const uint32_t background = image->At(5, image->Height - 5);
  const int left = std::min(program.Width, int(std::lround((Frame.X - 40) * Scale)) - program.X);
  const TTestImage ours = image->Crop(program.X, program.Y, left, program.Height);
  EXPECT_EQ(CountDifferentPixels(ours, TTestImage(ours.Width, ours.Height, background)), 0u);
  const TTestImage edge = image->Crop(0, image->Height - 8, image->Width / 2, 8);
  EXPECT_EQ(CountDifferentPixels(edge, TTestImage(edge.Width, edge.Height, background)), 0u);
}

}  // namespace

// At the countdown's end a delayed capture takes what a release where the
// pointer rests would take: KWin tells no client where the pointer is.
TEST_F(KdeDragTest, ADelayedCaptureTakesWhatThePointerRestsOn) {
  const TBox press = OnScreen("button");
  PlaceProgram();
  // The view's pop-up menu, its "Capture in 3 Seconds" item, then onto the
  // target's button until the countdown has ended.
  const int x = ProgramFrame.X + Border + 300, y = ProgramFrame.Y + TitleBar + 200;
  TTestProcess steps({OSTRANE_KWIN_FAKE_INPUT, Move(x, y), "wait:200", "right-down", "right-up", "wait:500",
                      Move(x + 30, y + 70), "wait:100", Move(x + 40, y + 80), "wait:300", "down", "up", "wait:300",
                      Move(press.X + 10, press.Y + 10), "wait:4500"});
  ASSERT_EQ(steps.WaitExit(15s), 0);
  ASSERT_TRUE(WaitUntil([&] { return KWinFrame(*Bus, "Ostrane").has_value(); }, 5s)) << "the form comes back";
  std::this_thread::sleep_for(500ms);
  auto image = Copied();
  ASSERT_TRUE(image) << "nothing on the clipboard";
  TTestImage expected = Expected(press);
  EXPECT_EQ(CountDifferentPixels(*image, expected), 0u) << DescribeDifference(*image, expected);
}
