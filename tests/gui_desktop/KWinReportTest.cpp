// What the KDE backend reads of KWin's answers, without KWin: the window
// script's report, the screenshot's reply, and the pipe its pixels come
// through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/desktop/DBusClient.h"
#include "platform/desktop/KWinScreenShot.h"
#include "platform/desktop/KWinWindows.h"

namespace {

using namespace std::chrono_literals;

// A window KWin decorates, one drawing its own shadow below it, an
// overlay over the whole screen (such as our pick outline), and windows the
// report gets wrong.
const char* const Report = R"({"screen": [0, 0, 1280, 800], "windows": [
  {"id": "{a}", "caption": "Lower", "pid": 41, "stacking": 3, "active": false, "xwindow": 0,
   "frame": [100, 80, 520, 397], "buffer": [100, 117, 520, 360]},
  {"id": "{b}", "caption": "Shadowed", "pid": 42, "stacking": 7, "active": true, "xwindow": 6291462,
   "frame": [300, 200, 400, 300], "buffer": [276.4, 180, 448, 348]},
  {"id": "{o}", "caption": "", "stacking": 12, "layer": 10, "frame": [0, 0, 1280, 800], "buffer": [0, 0, 1280, 800]},
  {"id": "{c}", "caption": "No frame", "stacking": 9, "buffer": [0, 0, 10, 10]},
  {"id": "", "frame": [0, 0, 1, 1], "buffer": [0, 0, 1, 1]}
]})";

TEST(KWinReportTest, WindowsComeTopmostFirstWithTheirContent) {
  auto layout = TKWinLayout::FromReport(Report);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->Screen, (RECT{0, 0, 1280, 800}));
  ASSERT_EQ(layout->Windows.size(), 2u);
  const TKWinWindow& top = layout->Windows[0];
  EXPECT_EQ(top.Caption, "Shadowed");
  EXPECT_TRUE(top.Active);
  EXPECT_EQ(top.ProcessId, 42u);
  EXPECT_EQ(top.XWindow, 6291462u);
  // The shadow lies outside the window: the content is the frame.
  EXPECT_EQ(top.Client, (RECT{300, 200, 700, 500}));
  const TKWinWindow& lower = layout->Windows[1];
  EXPECT_EQ(lower.Frame, (RECT{100, 80, 620, 477}));
  EXPECT_EQ(lower.Client, (RECT{100, 117, 620, 477}));
  EXPECT_EQ(layout->Window("{a}"), &lower);
  EXPECT_EQ(layout->Window("{z}"), nullptr);
}

TEST(KWinReportTest, MalformedReportsReadAsNothing) {
  for (const char* report : {"", "[]", "{\"windows\": []}", "{\"screen\": [0, 0, -5, 10], \"windows\": []}",
                             "{\"screen\": [0, 0, 1e300, 10]}", "{\"screen\": [0, 0, 10]}"}) {
    SCOPED_TRACE(report);
    EXPECT_FALSE(TKWinLayout::FromReport(report));
  }
}

TDBusValue Reply(std::vector<std::pair<const char*, TDBusValue>> fields) {
  TDBusValue::TDict dict;
  for (auto& [key, value] : fields) {
    dict.Keys.push_back(TDBusValue::FromText(key));
    dict.Values.push_back(std::move(value));
  }
  return TDBusValue::FromDict(std::move(dict));
}

TEST(KWinReportTest, OnlyRawImagesOfSaneSizesAreRead) {
  auto u = [](uint64_t value) { return TDBusValue::FromUnsigned(value); };
  auto raw = TDBusValue::FromText("raw");
  struct TCase {
    const char* Name;
    TDBusValue Reply;
    bool Read;
  } cases[] = {
      {"premultiplied ARGB",
       Reply({{"type", raw},
              {"width", u(100)},
              {"height", u(50)},
              {"stride", u(400)},
              {"format", u(6)},
              {"scale", TDBusValue::FromDouble(2)}}),
       true},
      {"no type", Reply({{"width", u(100)}, {"height", u(50)}, {"stride", u(400)}, {"format", u(5)}}), false},
      {"a file",
       Reply({{"type", TDBusValue::FromText("png")},
              {"width", u(100)},
              {"height", u(50)},
              {"stride", u(400)},
              {"format", u(5)}}),
       false},
      {"8-bit pixels",
       Reply({{"type", raw}, {"width", u(100)}, {"height", u(50)}, {"stride", u(100)}, {"format", u(3)}}), false},
      {"a row longer than its stride",
       Reply({{"type", raw}, {"width", u(100)}, {"height", u(50)}, {"stride", u(399)}, {"format", u(4)}}), false},
      {"a huge stride",
       Reply({{"type", raw}, {"width", u(100)}, {"height", u(50)}, {"stride", u(1u << 30)}, {"format", u(4)}}), false},
      {"too wide",
       Reply({{"type", raw}, {"width", u(1u << 20)}, {"height", u(1)}, {"stride", u(4u << 20)}, {"format", u(4)}}),
       false},
      {"empty", Reply({{"type", raw}, {"width", u(0)}, {"height", u(50)}, {"stride", u(0)}, {"format", u(4)}}), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TKWinImageFormat::FromReply(c.Reply).has_value(), c.Read);
  }
  auto format = TKWinImageFormat::FromReply(cases[0].Reply);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->Scale, 2);
  EXPECT_EQ(format->Bytes(), 400u * 50);
  // At scale 2 an area of 50 by 25 logical pixels gives that image, and no
  // other.
  EXPECT_TRUE(format->Fits(RECT{10, 10, 60, 35}));
  EXPECT_FALSE(format->Fits(RECT{10, 10, 110, 60}));
}

class TPipeEnds {
 public:
  TPipeEnds() { EXPECT_EQ(pipe2(Ends, O_CLOEXEC), 0); }
  ~TPipeEnds() {
    for (int end : Ends)
      if (end >= 0) close(end);
  }
  void CloseWriter() {
    close(Ends[1]);
    Ends[1] = -1;
  }
  int Ends[2] = {-1, -1};
};

// A peer that writes less than it said, or nothing, costs the deadline
// at most.
TEST(KWinReportTest, PixelsAreReadWholeOrNotBeforeTheDeadline) {
  uint8_t target[8] = {};
  {
    TPipeEnds pipe;
    std::thread writer([&] {
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(write(pipe.Ends[1], "abcd", 4), 4);
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(write(pipe.Ends[1], "efgh", 4), 4);
    });
    EXPECT_TRUE(ReadAllBefore(pipe.Ends[0], target, 8, std::chrono::steady_clock::now() + 5s));
    writer.join();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 8), "abcdefgh");
  }
  {
    TPipeEnds pipe;
    EXPECT_EQ(write(pipe.Ends[1], "abc", 3), 3);
    pipe.CloseWriter();
    EXPECT_FALSE(ReadAllBefore(pipe.Ends[0], target, 8, std::chrono::steady_clock::now() + 5s));
  }
  {
    TPipeEnds pipe;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadAllBefore(pipe.Ends[0], target, 8, start + 100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
}

}  // namespace
