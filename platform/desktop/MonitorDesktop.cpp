#include "platform/desktop/MonitorDesktop.h"

namespace {

// Window ids on X11 leave their top three bits clear and handles of
// accessible controls set bit 31; monitors set bit 30 and carry their
// place in the system's list, from 1.
constexpr uint64_t MonitorHandleBit = uint64_t(1) << 30;

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom; }

}  // namespace

bool TMonitorDesktop::IsMonitorHandle(HWND window) { return (window.Value >> 30) == 1; }

std::vector<TMonitorInfo> TMonitorDesktop::Monitors() {
  std::vector<TMonitorInfo> monitors = FInner->Monitors();
  for (size_t i = 0; i < monitors.size(); ++i) monitors[i].Handle = HWND(MonitorHandleBit | (i + 1));
  return monitors;
}

std::optional<TMonitorInfo> TMonitorDesktop::Monitor(HWND handle) {
  if (!IsMonitorHandle(handle)) return std::nullopt;
  for (TMonitorInfo& monitor : Monitors())
    if (monitor.Handle == handle) return monitor;
  return std::nullopt;
}

// With one monitor the desktop window is that monitor already.
HWND TMonitorDesktop::WindowFromPoint(POINT point) {
  HWND window = FInner->WindowFromPoint(point);
  if (!window || !(window == FInner->DesktopWindow())) return window;
  std::vector<TMonitorInfo> monitors = Monitors();
  if (monitors.size() < 2) return window;
  for (const TMonitorInfo& monitor : monitors)
    if (Contains(monitor.Rect, point)) return monitor.Handle;
  return window;
}

bool TMonitorDesktop::WindowRect(HWND window, RECT& rect) {
  if (!IsMonitorHandle(window)) return FInner->WindowRect(window, rect);
  auto monitor = Monitor(window);
  if (!monitor) return false;
  rect = monitor->Rect;
  return true;
}

std::unique_ptr<TDeviceSurface> TMonitorDesktop::WindowSurface(HWND window) {
  if (!IsMonitorHandle(window)) return FInner->WindowSurface(window);
  auto monitor = Monitor(window);
  return monitor ? FInner->ScreenSurface(monitor->Rect) : nullptr;
}

bool TMonitorDesktop::WindowExists(HWND window) {
  return IsMonitorHandle(window) ? Monitor(window).has_value() : FInner->WindowExists(window);
}

std::vector<HWND> TMonitorDesktop::ChildWindows(HWND parent) {
  return IsMonitorHandle(parent) ? std::vector<HWND>() : FInner->ChildWindows(parent);
}

std::string TMonitorDesktop::WindowText(HWND window) {
  if (!IsMonitorHandle(window)) return FInner->WindowText(window);
  auto monitor = Monitor(window);
  return monitor ? monitor->Name : "";
}

std::optional<TAccessibleWindow> TMonitorDesktop::AccessibleWindow(HWND window) {
  return IsMonitorHandle(window) ? std::nullopt : FInner->AccessibleWindow(window);
}

std::vector<TAccessibleControl> TMonitorDesktop::AccessibleControls(HWND window) {
  return IsMonitorHandle(window) ? std::vector<TAccessibleControl>() : FInner->AccessibleControls(window);
}
