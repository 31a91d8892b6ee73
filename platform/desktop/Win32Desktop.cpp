// The desktop backend on Windows: user32's own window functions, and the
// pixels a window's rectangle shows read through the system's GDI into the
// graphics layer's bitmaps. Everything drawn after that is the platform's
// own graphics layer, as on X11, so images come out the same on both
// systems.
//
// The pixels come from the screen's context at the window's rectangle, not
// from the window's own context: that is what the window functions promise
// (what the screen shows there, black off screen), and another program's
// window context reads black where windows are drawn by their own process
// (Wine) or composed off screen.

#include <algorithm>
#include <cstring>

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/MonitorDesktop.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/Win32Calls.h"

namespace {

namespace w32 = ostrane::win32;
using w32::TBounds;

std::vector<HWND> Handles(const std::vector<uint64_t>& values) {
  std::vector<HWND> windows;
  for (uint64_t value : values) windows.push_back(HWND(value));
  return windows;
}

class TWin32WindowSurface : public TDeviceSurface {
 public:
  explicit TWin32WindowSurface(const TBounds& bounds) : FBounds(bounds) {}
  int Width() const override { return FBounds.Right - FBounds.Left; }
  int Height() const override { return FBounds.Bottom - FBounds.Top; }

  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override {
    if (width <= 0 || height <= 0) return;
    for (int row = 0; row < height; ++row) std::memset(bgrx + static_cast<ptrdiff_t>(row) * stride, 0, width * 4);
    // Only the window's own rectangle is its surface, and only its part on
    // the screen has pixels; the rest is black.
    const TBounds screen = w32::ScreenBounds();
    int left = std::max({x, 0, screen.Left - FBounds.Left}), top = std::max({y, 0, screen.Top - FBounds.Top});
    int right = std::min({x + width, Width(), screen.Right - FBounds.Left});
    int bottom = std::min({y + height, Height(), screen.Bottom - FBounds.Top});
    if (right <= left || bottom <= top) return;
    uint8_t* target = bgrx + static_cast<ptrdiff_t>(top - y) * stride + (left - x) * 4;
    w32::ReadScreenPixels(FBounds.Left + left, FBounds.Top + top, right - left, bottom - top, target, stride);
  }

 private:
  TBounds FBounds;
};

// No settle watch (WatchSettling gives none), so a capture waits its whole
// timer period: the system reports no repaints of other programs' windows,
// and DwmFlush waits for the compositor's next frame only, not for a
// program that has still to answer its WM_PAINT, which would come out as
// its background.
class TWin32Desktop : public TDesktopBackend {
 public:
  HWND WindowFromPoint(POINT point) override { return HWND(w32::WindowAt(point.x, point.y)); }
  HWND DesktopWindow() override { return HWND(w32::DesktopWindowHandle()); }

  bool WindowRect(HWND window, RECT& rect) override {
    TBounds bounds;
    if (!w32::WindowBounds(window.Value, bounds)) return false;
    rect = RECT{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
    return true;
  }

  bool Activate(HWND window) override { return w32::ActivateTopLevel(window.Value); }
  bool Raise(HWND window) override { return w32::RaiseTopLevel(window.Value); }

  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override {
    TBounds bounds;
    if (!w32::WindowExists(window.Value) || !w32::WindowBounds(window.Value, bounds)) return nullptr;
    return std::make_unique<TWin32WindowSurface>(bounds);
  }

  bool WindowExists(HWND window) override { return w32::WindowExists(window.Value); }
  std::vector<HWND> TopLevelWindows() override { return Handles(w32::ShownTopLevels()); }
  std::vector<HWND> ChildWindows(HWND parent) override { return Handles(w32::ShownChildren(parent.Value)); }
  std::string WindowText(HWND window) override { return w32::Text(window.Value); }
  HWND ActiveWindow() override { return HWND(w32::Foreground()); }
  // A top-level window is its own frame on Windows.
  HWND FrameWindow(HWND window) override { return HWND(w32::RootOf(window.Value)); }
  HWND TopLevelWindow(HWND window) override { return HWND(w32::RootOf(window.Value)); }
  std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT& rect) override {
    return std::make_unique<TWin32WindowSurface>(TBounds{rect.left, rect.top, rect.right, rect.bottom});
  }
  std::optional<POINT> PointerPosition() override {
    int x = 0, y = 0;
    if (!w32::CursorPosition(x, y)) return std::nullopt;
    return POINT{x, y};
  }
  std::optional<TPointerImage> PointerImage() override {
    w32::TCursorImage cursor;
    if (!w32::CursorImage(cursor)) return std::nullopt;
    return TPointerImage{POINT{cursor.X, cursor.Y}, POINT{cursor.HotX, cursor.HotY}, cursor.Width, cursor.Height,
                         std::move(cursor.Pixels)};
  }
  std::vector<TMonitorInfo> Monitors() override {
    std::vector<TMonitorInfo> monitors;
    for (const w32::TMonitor& m : w32::Monitors())
      monitors.push_back({HWND(), m.Name, RECT{m.Bounds.Left, m.Bounds.Top, m.Bounds.Right, m.Bounds.Bottom},
                          m.Primary});
    return monitors;
  }
};

}  // namespace

std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() {
  return std::make_unique<TMonitorDesktop>(std::make_unique<TWin32Desktop>());
}

bool SystemDesktopOnlyThroughPortal() { return false; }
