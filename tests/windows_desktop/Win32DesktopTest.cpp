// The desktop window functions of the Windows edition against a Win32
// program of our own (a BUTTON, an EDIT and a panel holding a BUTTON), under
// Wine on a virtual display: what the capture needs of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/desktop/Desktop.h"
#include "tests/windows_desktop/TargetProcess.h"
#include "tests/windows_desktop/target/TargetLayout.h"

using namespace DesktopTarget;

namespace {

struct TImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xRRGGBB, top row first
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The window's whole-window context copied into a bitmap of the graphics
// layer, as the capture button does.
TImage CopyWindow(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return {};
  TImage image{rect.right - rect.left, rect.bottom - rect.top, {}};
  BITMAPINFO info{};
  info.bmiHeader.biWidth = image.Width;
  info.bmiHeader.biHeight = -image.Height;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(HDC());
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(memory, section);
  HDC windowDC = GetWindowDC(window);
  EXPECT_TRUE(windowDC);
  EXPECT_TRUE(BitBlt(memory, 0, 0, image.Width, image.Height, windowDC, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(window, windowDC), 1);
  const auto* p = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < image.Width * image.Height; ++i)
    image.Pixels.push_back(p[4 * i + 2] << 16 | p[4 * i + 1] << 8 | p[4 * i]);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  return image;
}

POINT ScreenPoint(uint64_t window, int x, int y) {
  ClientToScreenPoint(window, x, y);
  return POINT{x, y};
}

HWND Handle(uint64_t window) { return HWND(window); }

// The window manager answers in its own time; three seconds at most, or
// as many 20 ms steps as given.
template <class TCondition>
bool WaitUntil(TCondition condition, int steps = 150) {
  for (int i = 0; i < steps && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return condition();
}

}  // namespace

TEST(Win32Desktop, WindowFromPointTakesExactlyTheControlUnderIt) {
  TTargetProcess target(100, 100);
  const uint64_t panel = target.Child(PanelId);
  struct TCase {
    const char* Name;
    uint64_t Parent;
    int X, Y;
    uint64_t Expected;
  } cases[] = {
      {"button", target.Frame(), Button.X + 10, Button.Y + 10, target.Child(ButtonId)},
      {"edit", target.Frame(), Edit.X + 10, Edit.Y + 10, target.Child(EditId)},
      {"panel beside its button", panel, Panel.Width - 10, Panel.Height - 10, panel},
      {"button inside the panel", panel, InnerButton.X + 10, InnerButton.Y + 10, target.Child(InnerButtonId)},
      {"frame's client area", target.Frame(), ClientWidth - 20, 10, target.Frame()},
      // A group box lies above what it frames; a control inside it is taken
      // alone, the group box where it frames nothing.
      {"button inside a group box", target.Frame(), GroupedButton.X + 10, GroupedButton.Y + 10,
       target.Child(GroupedButtonId)},
      {"list inside a group box", target.Frame(), GroupedList.X + 10, GroupedList.Y + 10, target.Child(GroupedListId)},
      {"group box beside its controls", target.Frame(), Group.X + 10, Group.Y + Group.Height - 20,
       target.Child(GroupId)},
  };
  for (const TCase& c : cases) {
    ASSERT_NE(c.Expected, 0u) << c.Name;
    EXPECT_EQ(WindowFromPoint(ScreenPoint(c.Parent, c.X, c.Y)).Value, c.Expected) << c.Name;
  }
}

TEST(Win32Desktop, WindowRectIsTheSystemsAndFailsForNoWindow) {
  TTargetProcess target(120, 80);
  for (uint64_t window : {target.Frame(), target.Child(EditId), target.Child(InnerButtonId)}) {
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(Handle(window), &rect));
    TScreenRect expected = SystemWindowRect(window);
    EXPECT_EQ(rect, (RECT{expected.Left, expected.Top, expected.Right, expected.Bottom}));
  }
  RECT rect{};
  EXPECT_EQ(GetWindowRect(Handle(target.Child(InnerButtonId)), &rect), TRUE);
  EXPECT_EQ(rect.right - rect.left, InnerButton.Width);
  EXPECT_FALSE(GetWindowRect(HWND(), &rect));
  const uint64_t frame = target.Frame();
  target.Close();
  EXPECT_FALSE(GetWindowRect(Handle(frame), &rect));
  EXPECT_FALSE(GetWindowDC(Handle(frame)));
}

TEST(Win32Desktop, WindowDeviceContextReadsTheShownPixels) {
  TTargetProcess target(150, 120);
  TImage panel = CopyWindow(Handle(target.Child(PanelId)));
  ASSERT_EQ(panel.Width, Panel.Width);
  ASSERT_EQ(panel.Height, Panel.Height);
  int panelPixels = 0;
  for (int y = 0; y < panel.Height; ++y)
    for (int x = 0; x < panel.Width; ++x) {
      const bool inButton = x >= InnerButton.X && x < InnerButton.X + InnerButton.Width && y >= InnerButton.Y &&
                            y < InnerButton.Y + InnerButton.Height;
      if (!inButton) panelPixels += panel.At(x, y) == PanelColor;
    }
  EXPECT_EQ(panelPixels, Panel.Width * Panel.Height - InnerButton.Width * InnerButton.Height)
      << "the panel outside its button is the panel's colour, not " << std::hex << panel.At(2, 2);
  EXPECT_NE(panel.At(InnerButton.X + 2, InnerButton.Y + 2), PanelColor) << "the button is drawn in it";

  // The frame's context starts at its window rectangle, frame included.
  TImage whole = CopyWindow(Handle(target.Frame()));
  RECT rect;
  ASSERT_TRUE(GetWindowRect(Handle(target.Frame()), &rect));
  POINT client = ScreenPoint(target.Frame(), 0, 0);
  const int dx = client.x - rect.left, dy = client.y - rect.top;
  EXPECT_EQ(whole.At(dx + ClientWidth - 20, dy + 10), Background);
  EXPECT_EQ(whole.At(dx + Panel.X + Panel.Width - 5, dy + Panel.Y + 5), PanelColor);
}

TEST(Win32Desktop, ActivatingAndRaisingAWindowCoveredByAnother) {
  TTargetProcess lower(100, 100);
  TTargetProcess upper(200, 150);
  // A point of lower's panel that upper covers.
  const POINT shared = ScreenPoint(lower.Child(PanelId), Panel.Width - 10, Panel.Height - 10);
  ASSERT_EQ(SystemTopLevel(WindowFromPoint(shared).Value), upper.Frame());
  // Asked for through a child, as the capture does.
  EXPECT_TRUE(BringWindowToTop(Handle(lower.Child(EditId))));
  EXPECT_TRUE(SetForegroundWindow(Handle(lower.Child(EditId))));
  EXPECT_TRUE(WaitUntil([&] { return WindowFromPoint(shared).Value == lower.Child(PanelId); }));
  // The upper window's own activation at its start can land after ours on
  // a loaded machine: asked again every half second until it holds.
  int steps = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (SystemForegroundWindow() == lower.Frame()) return true;
        if (++steps % 25 == 0) SetForegroundWindow(Handle(lower.Child(EditId)));
        return false;
      },
      500));
  EXPECT_FALSE(SetForegroundWindow(HWND()));
}

TEST(Win32Desktop, WindowListsTextsAndAncestors) {
  TTargetProcess target(130, 90);
  const HWND frame = Handle(target.Frame());
  const auto tops = GetTopLevelWindows();
  EXPECT_NE(std::find(tops.begin(), tops.end(), frame), tops.end());
  auto children = GetChildWindows(frame);
  std::vector<uint64_t> values;
  for (HWND child : children) values.push_back(child.Value);
  std::sort(values.begin(), values.end());
  std::vector<uint64_t> expected = {target.Child(ButtonId), target.Child(EditId),          target.Child(PanelId),
                                    target.Child(GroupId),  target.Child(GroupedButtonId), target.Child(GroupedListId)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(values, expected) << "the direct children only, the panel's button not among them";
  EXPECT_EQ(GetWindowText(frame), "Ostrane desktop target");
  EXPECT_EQ(GetWindowText(Handle(target.Child(ButtonId))), "Press");
  const HWND inner = Handle(target.Child(InnerButtonId));
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), frame);
  EXPECT_EQ(GetTopLevelWindow(inner), frame);
  EXPECT_FALSE(GetAncestor(GetDesktopWindow(), GA_ROOT));
  EXPECT_TRUE(IsWindow(inner));
  target.Close();
  EXPECT_FALSE(IsWindow(inner));
}
