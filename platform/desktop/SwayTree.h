#pragma once
// What the window functions need of sway's IPC tree: the windows shown,
// topmost first, with the rectangles of their content and of the frame the
// compositor draws around them, and the outputs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/JsonValue.h"
#include "platform/gdi/Gdi.h"

struct TSwayView {
  uint64_t Id = 0;
  std::string Title;
  uint32_t ProcessId = 0;
  RECT Client{};  // the application's own surface
  RECT Frame{};   // with the title bar and borders
  bool Focused = false;
  bool Fullscreen = false;
  bool Floating = false;
  uint64_t XWindow = 0;  // XWayland's window id; 0 for a native one
};

struct TSwayOutput {
  uint64_t Id = 0;
  std::string Name;
  RECT Rect{};
};

struct TSwayLayout {
  uint64_t RootId = 0;
  RECT Root{};
  std::vector<TSwayOutput> Outputs;
  std::vector<TSwayView> Views;  // the shown ones, topmost first

  static TSwayLayout FromTree(const TJsonValue& tree);
  // By container id, or by XWayland's window id.
  const TSwayView* View(uint64_t id) const;
};

// Whether the rectangle holds the point.
bool RectHolds(const RECT& rect, POINT point);
