#include "platform/desktop/Desktop.h"

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/SystemDesktop.h"

namespace {

std::unique_ptr<TDesktopBackend>& InstalledBackend() {
  static std::unique_ptr<TDesktopBackend> backend;
  return backend;
}

}  // namespace

TDesktopBackend& DesktopBackend() {
  auto& backend = InstalledBackend();
  if (!backend) {
    backend = OpenSystemDesktopBackend();
    if (!backend) backend = std::make_unique<TNullDesktopBackend>();
  }
  return *backend;
}

std::unique_ptr<TDesktopBackend> SetDesktopBackend(std::unique_ptr<TDesktopBackend> backend) {
  auto previous = std::move(InstalledBackend());
  InstalledBackend() = std::move(backend);
  return previous;
}

bool DesktopOnlyThroughPortal() { return SystemDesktopOnlyThroughPortal(); }

bool DesktopReachable() { return dynamic_cast<TNullDesktopBackend*>(&DesktopBackend()) == nullptr; }

HWND WindowFromPoint(POINT point) { return DesktopBackend().WindowFromPoint(point); }

HWND GetDesktopWindow() { return DesktopBackend().DesktopWindow(); }

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!window || !rect) return FALSE;
  return DesktopBackend().WindowRect(window, *rect) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
  if (!window) return FALSE;
  return DesktopBackend().Activate(window) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND window) {
  if (!window) return FALSE;
  return DesktopBackend().Raise(window) ? TRUE : FALSE;
}

HDC GetWindowDC(HWND window) {
  auto& backend = DesktopBackend();
  auto surface = backend.WindowSurface(window ? window : backend.DesktopWindow());
  if (!surface) return HDC();
  return CreateSurfaceDC(std::move(surface));
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  return DeleteDC(dc) ? 1 : 0;
}

SIZE GetScreenPixelSize(const RECT& rect) { return DesktopBackend().PixelSize(rect); }

bool ResizeInPlace(HWND window, const std::function<void()>& resize) {
  if (window) return DesktopBackend().ResizeInPlace(window, resize);
  resize();
  return false;
}

bool WindowSizeHeld(HWND window) { return window && DesktopBackend().SizeHeld(window); }

BOOL IsWindow(HWND window) { return window && DesktopBackend().WindowExists(window) ? TRUE : FALSE; }

std::vector<HWND> GetTopLevelWindows() { return DesktopBackend().TopLevelWindows(); }

std::vector<HWND> GetChildWindows(HWND parent) {
  if (!parent) return {};
  return DesktopBackend().ChildWindows(parent);
}

std::string GetWindowText(HWND window) {
  if (!window) return {};
  return DesktopBackend().WindowText(window);
}

HWND GetForegroundWindow() { return DesktopBackend().ActiveWindow(); }

HWND GetAncestor(HWND window, UINT flags) {
  if (!window || flags != GA_ROOT) return HWND();
  return DesktopBackend().FrameWindow(window);
}

HWND GetTopLevelWindow(HWND window) {
  if (!window) return HWND();
  return DesktopBackend().TopLevelWindow(window);
}

std::vector<TAccessibleControl> AccessibleControls(HWND window) {
  if (!window) return {};
  return DesktopBackend().AccessibleControls(window);
}

std::vector<TMonitorInfo> GetMonitors() { return DesktopBackend().Monitors(); }

std::optional<TPointerImage> GetPointerImage() { return DesktopBackend().PointerImage(); }

bool PublishesNoAccessibleControls(HWND window) { return window && DesktopBackend().PublishesNoControls(window); }

std::unique_ptr<TScreenSettling> WatchScreenSettling(HWND target, const RECT& area, HWND own, const RECT& ownClient) {
  if (!target) return nullptr;
  return DesktopBackend().WatchSettling(target, area, own, ownClient);
}

BOOL GetCursorPos(POINT* point) {
  auto position = DesktopBackend().PointerPosition();
  if (!point || !position) return FALSE;
  *point = *position;
  return TRUE;
}
