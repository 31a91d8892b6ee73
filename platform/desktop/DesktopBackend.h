#pragma once
// What the window functions need of the windowing system, one
// implementation per system and a null one for runs without a display.
// The functions of Desktop.h reach the one chosen in DesktopBackend().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Monitors.h"
#include "platform/desktop/PointerImage.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

class TDesktopBackend {
 public:
  virtual ~TDesktopBackend() = default;
  virtual HWND WindowFromPoint(POINT point) = 0;
  virtual HWND DesktopWindow() = 0;
  virtual bool WindowRect(HWND window, RECT& rect) = 0;
  virtual bool Activate(HWND window) = 0;
  virtual bool Raise(HWND window) = 0;
  // The pixels shown in the window's rectangle; null when the window is gone.
  virtual std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) = 0;

  // The windows as a list; a backend that knows none finds none.
  virtual bool WindowExists(HWND) { return false; }
  virtual std::vector<HWND> TopLevelWindows() { return {}; }
  virtual std::vector<HWND> ChildWindows(HWND) { return {}; }
  virtual std::string WindowText(HWND) { return {}; }
  virtual HWND ActiveWindow() { return HWND(); }
  // The window with the frame around its top-level, and the application's
  // own top-level window that a window belongs to.
  virtual HWND FrameWindow(HWND) { return HWND(); }
  virtual HWND TopLevelWindow(HWND) { return HWND(); }
  // What an accessibility look-up needs of the window when it is a
  // top-level's own (client) window; nothing for any other window.
  virtual std::optional<TAccessibleWindow> AccessibleWindow(HWND) { return std::nullopt; }
  // The pixels shown in a rectangle of the screen.
  virtual std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT&) { return nullptr; }
  // The size of the surfaces of a rectangle of the screen: its own, or more
  // where the screen has more pixels than its coordinates count (an output
  // that a compositor scales).
  virtual SIZE PixelSize(const RECT& rect) { return SIZE{rect.right - rect.left, rect.bottom - rect.top}; }
  // The accessible components of the window's top-level, each with a
  // handle that stands for it.
  virtual std::vector<TAccessibleControl> AccessibleControls(HWND) { return {}; }
  // Runs resize, which changes the window's size, so that the window keeps
  // its place; where the window manager keeps it anyway, just runs it and
  // returns false. True where the desktop holds the window in place.
  virtual bool ResizeInPlace(HWND, const std::function<void()>& resize) {
    resize();
    return false;
  }
  // True where the window manager keeps the window at a size of its own
  // (a tile), whatever size the window asks for.
  virtual bool SizeHeld(HWND) { return false; }
  // See WatchScreenSettling; none where the backend cannot tell.
  virtual std::unique_ptr<TScreenSettling> WatchSettling(HWND /*target*/, const RECT& /*area*/, HWND /*own*/,
                                                         const RECT& /*ownClient*/) {
    return nullptr;
  }
  // The monitors in the system's order; none when the system does not say.
  virtual std::vector<TMonitorInfo> Monitors() { return {}; }
  // The pointer's image and place; nothing when the system does not say.
  virtual std::optional<TPointerImage> PointerImage() { return std::nullopt; }
  // Whether the window's program is known to publish no accessible
  // controls at all; false when it may.
  virtual bool PublishesNoControls(HWND) { return false; }
  // Where the pointer is; nothing when the system does not say.
  virtual std::optional<POINT> PointerPosition() { return std::nullopt; }
};

// Finds none, measures nothing, reads nothing.
class TNullDesktopBackend : public TDesktopBackend {
 public:
  HWND WindowFromPoint(POINT) override { return HWND(); }
  HWND DesktopWindow() override { return HWND(); }
  bool WindowRect(HWND, RECT&) override { return false; }
  bool Activate(HWND) override { return false; }
  bool Raise(HWND) override { return false; }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND) override { return nullptr; }
};

// The backend in use: on first use the X11 one when a display opens, else
// the null one.
TDesktopBackend& DesktopBackend();
// Replaces the backend (tests install fakes); returns the previous one.
std::unique_ptr<TDesktopBackend> SetDesktopBackend(std::unique_ptr<TDesktopBackend> backend);
