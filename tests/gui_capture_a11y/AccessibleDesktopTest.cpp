// Handles that stand for accessible controls, over a fake desktop and a
// fake bus: what is asked, what is trusted, what the handles do.
#include <gtest/gtest.h>

#include <map>

#include "platform/desktop/AccessibleDesktop.h"

namespace {

constexpr uint64_t Frame = 0x100, Client = 0x101, NativeChild = 0x102;

// A frame with a client window at (100, 120) holding a native child.
class TFakeDesktop : public TDesktopBackend {
 public:
  explicit TFakeDesktop(std::map<uint64_t, RECT>& rects, std::vector<uint64_t>& calls) : FRects(rects), FCalls(calls) {}
  HWND WindowFromPoint(POINT point) override {
    for (uint64_t w : {NativeChild, Client, Frame})
      if (Inside(FRects[w], point)) return HWND(w);
    return HWND(1);
  }
  HWND DesktopWindow() override { return HWND(1); }
  bool WindowRect(HWND window, RECT& rect) override {
    auto found = FRects.find(window.Value);
    if (found == FRects.end()) return false;
    rect = found->second;
    return true;
  }
  bool Activate(HWND window) override { return Record(window); }
  bool Raise(HWND window) override { return Record(window); }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND) override { return nullptr; }
  std::optional<TAccessibleWindow> AccessibleWindow(HWND window) override {
    if (window.Value != Client) return std::nullopt;
    return TAccessibleWindow{42, FRects[Client], FRects[Frame]};
  }
  HWND TopLevelWindow(HWND window) override { return window.Value == 1 ? HWND() : HWND(Client); }
  bool WindowExists(HWND window) override { return FRects.count(window.Value) > 0; }

 private:
  static bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
  }
  bool Record(HWND window) {
    FCalls.push_back(window.Value);
    return true;
  }
  std::map<uint64_t, RECT>& FRects;
  std::vector<uint64_t>& FCalls;
};

// Answers every look-up with the rectangle it was given, and counts them.
class TFakeLookup : public TAccessibleLookup {
 public:
  std::optional<RECT> ControlAt(const TAccessibleWindow& window, POINT, std::chrono::milliseconds budget,
                                const std::atomic<bool>*) override {
    ++Asked;
    LastBudget = budget;
    EXPECT_EQ(window.ProcessId, 42u);
    return Answer;
  }
  std::vector<TAccessibleComponent> Components(const TAccessibleWindow&, std::chrono::milliseconds) override {
    return List;
  }
  std::optional<RECT> Answer;
  std::vector<TAccessibleComponent> List;
  int Asked = 0;
  std::chrono::milliseconds LastBudget{};
};

class AccessibleDesktopTest : public ::testing::Test {
 protected:
  AccessibleDesktopTest() : Desktop(std::make_unique<TFakeDesktop>(Rects, Calls), Lookup) {}
  std::map<uint64_t, RECT> Rects{
      {Frame, {95, 100, 525, 485}}, {Client, {100, 120, 520, 480}}, {NativeChild, {300, 200, 400, 260}}};
  std::vector<uint64_t> Calls;
  TFakeLookup Lookup;
  TAccessibleDesktop Desktop;
};

TEST_F(AccessibleDesktopTest, ATopLevelIsLookedUpAndNativeChildrenWinUnlessAControlLiesInThem) {
  Lookup.Answer = RECT{120, 140, 220, 180};
  EXPECT_EQ(Desktop.WindowFromPoint(POINT{97, 110}), HWND(Frame));
  EXPECT_EQ(Desktop.WindowFromPoint(POINT{1000, 900}), HWND(1));
  EXPECT_EQ(Lookup.Asked, 0) << "frames and the desktop are not looked up";
  // A control around a native child, or beside it, leaves the child the window.
  EXPECT_EQ(Desktop.WindowFromPoint(POINT{310, 210}), HWND(NativeChild));
  Lookup.Answer = RECT{290, 190, 410, 270};
  EXPECT_EQ(Desktop.WindowFromPoint(POINT{310, 210}), HWND(NativeChild));
  // One the program draws inside it (a browser's page) is taken.
  Lookup.Answer = RECT{305, 205, 350, 230};
  HWND inChild = Desktop.WindowFromPoint(POINT{310, 210});
  ASSERT_TRUE(TAccessibleDesktop::IsControlHandle(inChild));
  RECT childControl;
  ASSERT_TRUE(Desktop.WindowRect(inChild, childControl));
  EXPECT_EQ(childControl, *Lookup.Answer);
  EXPECT_EQ(Desktop.TopLevelWindow(inChild), HWND(Client));
  Lookup.Asked = 0;
  Lookup.Answer = RECT{120, 140, 220, 180};
  HWND control = Desktop.WindowFromPoint(POINT{150, 150});
  EXPECT_EQ(Lookup.Asked, 1);
  EXPECT_EQ(Lookup.LastBudget, std::chrono::milliseconds(150));
  EXPECT_TRUE(TAccessibleDesktop::IsControlHandle(control));
  RECT rect;
  ASSERT_TRUE(Desktop.WindowRect(control, rect));
  EXPECT_EQ(rect, (RECT{120, 140, 220, 180}));
}

TEST_F(AccessibleDesktopTest, UntrustedAnswersFallBackToTheWindow) {
  const std::optional<RECT> answers[] = {std::nullopt, RECT{600, 600, 700, 700}, RECT{150, 150, 150, 200},
                                         RECT{300, 300, 400, 400}};
  for (const auto& answer : answers) {
    Lookup.Answer = answer;
    EXPECT_EQ(Desktop.WindowFromPoint(POINT{150, 150}), HWND(Client));
  }
  // Over the edge: clipped to the client window.
  Lookup.Answer = RECT{0, 0, 200, 200};
  RECT rect;
  ASSERT_TRUE(Desktop.WindowRect(Desktop.WindowFromPoint(POINT{150, 150}), rect));
  EXPECT_EQ(rect, (RECT{100, 120, 200, 200}));
}

TEST_F(AccessibleDesktopTest, AControlFollowsItsWindowAndActsOnItsTopLevel) {
  Lookup.Answer = RECT{120, 140, 220, 180};
  HWND control = Desktop.WindowFromPoint(POINT{150, 150});
  Rects[Client] = RECT{300, 320, 720, 680};
  RECT rect;
  ASSERT_TRUE(Desktop.WindowRect(control, rect));
  EXPECT_EQ(rect, (RECT{320, 340, 420, 380}));
  EXPECT_TRUE(Desktop.Activate(control));
  EXPECT_TRUE(Desktop.Raise(control));
  EXPECT_EQ(Calls, (std::vector<uint64_t>{Client, Client}));
  EXPECT_TRUE(Desktop.WindowExists(control));
  EXPECT_EQ(Desktop.TopLevelWindow(control), HWND(Client));
  // Its window gone, the control is gone too.
  Rects.erase(Client);
  EXPECT_FALSE(Desktop.WindowExists(control));
  EXPECT_FALSE(Desktop.WindowRect(control, rect));
  EXPECT_EQ(Desktop.WindowSurface(control), nullptr);
  EXPECT_FALSE(Desktop.WindowRect(HWND(control.Value + 1), rect)) << "a handle never given";
}

TEST_F(AccessibleDesktopTest, ListedComponentsGetHandlesAndAreClipped) {
  TAccessibleComponent inside{"Press", "push button", {120, 140, 220, 180}, 1, true};
  TAccessibleComponent over{"Wide", "panel", {50, 130, 900, 200}, 1, false};
  TAccessibleComponent outside{"Away", "label", {900, 900, 950, 950}, 2, false};
  Lookup.List = {inside, over, outside};
  auto controls = Desktop.AccessibleControls(HWND(Frame));
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].Name, "Press");
  EXPECT_TRUE(controls[0].Picked);
  EXPECT_EQ(controls[1].Rect, (RECT{100, 130, 520, 200}));
  RECT rect;
  ASSERT_TRUE(Desktop.WindowRect(controls[0].Handle, rect));
  EXPECT_EQ(rect, inside.Rect);
  EXPECT_TRUE(Desktop.AccessibleControls(HWND(1)).empty());
}

}  // namespace
