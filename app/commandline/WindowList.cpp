#include "app/commandline/WindowList.h"

#include <algorithm>
#include <cstdio>

#include "platform/desktop/Desktop.h"

namespace {

// Deeper nesting than any toolkit builds is left out rather than followed.
constexpr int MaxDepth = 64;

std::vector<TWindowInfo> ChildWindows(HWND parent, int depth) {
  std::vector<TWindowInfo> result;
  if (depth >= MaxDepth) return result;
  for (HWND child : GetChildWindows(parent)) {
    TWindowInfo info;
    info.Handle = child;
    if (!GetWindowRect(child, &info.Rect)) continue;
    info.Title = GetWindowText(child);
    info.Children = ChildWindows(child, depth + 1);
    result.push_back(std::move(info));
  }
  return result;
}

// The controls from position i on that lie deeper than depth - 1, nested
// by their depths (each listed after its parent).
std::vector<TControlInfo> NestControls(const std::vector<TAccessibleControl>& all, size_t& i, int depth) {
  std::vector<TControlInfo> level;
  while (i < all.size() && all[i].Depth >= depth) {
    if (all[i].Depth > depth && !level.empty() && depth < MaxDepth) {
      level.back().Children = NestControls(all, i, all[i].Depth);
      continue;
    }
    TControlInfo info;
    info.Handle = all[i].Handle;
    info.Rect = all[i].Rect;
    info.Name = all[i].Name;
    info.Role = all[i].Role;
    level.push_back(std::move(info));
    ++i;
  }
  return level;
}

}  // namespace

std::vector<TWindowInfo> ListChildWindows(HWND parent) { return ChildWindows(parent, 0); }

std::vector<TControlInfo> ListAccessibleControls(HWND window) {
  std::vector<TAccessibleControl> all = AccessibleControls(window);
  size_t i = 0;
  int top = all.empty() ? 0 : all.front().Depth;
  for (const TAccessibleControl& control : all) top = std::min(top, control.Depth);
  return NestControls(all, i, top);
}

std::vector<TWindowInfo> ListTopLevelWindows(bool withChildren) {
  std::vector<TWindowInfo> result;
  for (HWND window : GetTopLevelWindows()) {
    TWindowInfo info;
    info.Handle = window;
    if (!GetWindowRect(GetAncestor(window, GA_ROOT), &info.Rect)) continue;
    info.Title = GetWindowText(window);
    if (withChildren) {
      info.Children = ListChildWindows(window);
      info.Controls = ListAccessibleControls(window);
      info.ControlsPublished = !info.Controls.empty() || !PublishesNoAccessibleControls(window);
    }
    result.push_back(std::move(info));
  }
  return result;
}

std::string WindowIdText(HWND window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(window.Value));
  return text;
}

std::string RectText(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
         "x" + std::to_string(rect.bottom - rect.top);
}

std::string WindowLine(const TWindowInfo& window) {
  return WindowIdText(window.Handle) + "  " + RectText(window.Rect) + "  " + window.Title;
}

std::string ControlLine(const TControlInfo& control) {
  return "[" + control.Role + "]  " + RectText(control.Rect) + "  " + control.Name;
}

std::string MonitorLine(size_t number, const TMonitorInfo& monitor) {
  return "monitor " + std::to_string(number) + " " + monitor.Name + " " + RectText(monitor.Rect);
}
