#pragma once
// The desktop's window functions: finding the window under a point, its
// rectangle, activating and raising it, and a device context that reads the
// pixels shown in its rectangle. On X11 they run on a display connection of
// their own; without a display every lookup finds none.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/Monitors.h"
#include "platform/desktop/PointerImage.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

// The deepest visible window containing the screen point; over a
// top-level's own window, the accessible control there that a user means,
// when its program publishes one on the accessibility bus in time. Under a
// reparenting window manager a point on a frame's decorations yields the
// frame; on the empty desktop the monitor there when there are several,
// else the desktop (root) window; none without a display.
HWND WindowFromPoint(POINT point);
// Whether the window functions reach a desktop: an X11 display or a
// compositor of a backend of its own.
bool DesktopReachable();
// Whether the desktop gives other programs pixels only through the desktop
// portal (GNOME): no windows to find or point at, only the whole screen and
// what its own picker chooses.
bool DesktopOnlyThroughPortal();
// The window that stands for the whole screen.
HWND GetDesktopWindow();
// The window's full rectangle in screen coordinates, borders and frame
// included, a top-level's invisible shadow margin excluded. FALSE for none
// or a window that no longer exists.
BOOL GetWindowRect(HWND window, RECT* rect);
// Asks the window manager to activate the window's top-level.
BOOL SetForegroundWindow(HWND window);
// Raises the window's top-level to the top of the stacking order.
BOOL BringWindowToTop(HWND window);
// A device context whose origin is the window rectangle's top-left corner;
// its transfers read what the screen shows there now (black off screen).
// None for a window that no longer exists; the whole screen for none.
HDC GetWindowDC(HWND window);
// Returns a context of GetWindowDC: 1 when released, 0 otherwise.
int ReleaseDC(HWND window, HDC dc);
// The size in pixels of what GetWindowDC reads of a window of the
// rectangle: the rectangle's own size, or more where a compositor scales
// the screen (device pixels, while rectangles stay in its layout's).
SIZE GetScreenPixelSize(const RECT& rect);
// The showing accessible components of the window's top-level, parents
// before children, with handles as WindowFromPoint gives them; empty
// without an accessibility bus or when its program does not answer in time.
std::vector<TAccessibleControl> AccessibleControls(HWND window);
// Whether the window's program is known to publish no accessible controls
// at all (it is not on the accessibility bus); false when it may.
bool PublishesNoAccessibleControls(HWND window);

// The monitors in the system's order, each with a handle that the window
// functions take as they take a window's; empty when the system does not say.
std::vector<TMonitorInfo> GetMonitors();
// The pointer's image and its place now; nothing when the system does not say.
std::optional<TPointerImage> GetPointerImage();
// Where the pointer is, in screen coordinates; FALSE when the system does not say.
BOOL GetCursorPos(POINT* point);

// Owns a context of GetWindowDC and returns it when it goes.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window) : FWindow(window), FDc(GetWindowDC(window)) {}
  ~TWindowDC() {
    if (FDc) ReleaseDC(FWindow, FDc);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Handle() const { return FDc; }

 private:
  HWND FWindow;
  HDC FDc;
};

// Runs resize, which changes the size of one of our own top-level windows,
// so that the window stays where it was: a compositor that centres a
// floating window again when it resizes itself is asked to put it back.
// True when the compositor holds the window so; it may then also keep the
// window larger than asked (sway's floating windows are at least 75 x 50).
bool ResizeInPlace(HWND window, const std::function<void()>& resize);
// True when the window manager keeps one of our top-level windows at a size
// of its own (a tiling compositor's tile): resizing it would only leave the
// toolkit believing in a size the window does not have.
bool WindowSizeHeld(HWND window);
// What the screen shows in a capture's rectangle while the capturing
// program's own window goes and the target comes forward. Settled once the
// own window is gone, no other window of an application covers the
// rectangle from above the target, the target has the focus, every window
// uncovered there whose program paints it has painted since, and nothing
// has changed there for a short quiet time; at once where nothing covered
// the rectangle and the target had the focus already.
class TScreenSettling {
 public:
  virtual ~TScreenSettling() = default;
  // Takes in what the desktop reported since the last look; never waits.
  virtual bool Settled() = 0;
};
// Starts watching the rectangle; called before the own window (none for
// none) hides and the target is activated and raised. ownClient is where
// the own window's client area is meant to be (it may still be resizing).
// Null where the desktop cannot tell: the caller then waits its full time.
std::unique_ptr<TScreenSettling> WatchScreenSettling(HWND target, const RECT& area, HWND own, const RECT& ownClient);

// Whether the window exists now.
BOOL IsWindow(HWND window);
// The applications' top-level windows shown on the desktop, topmost first:
// the windows a window manager manages, or without one the mapped children
// of the desktop window (menus and other unmanaged pop-ups left out).
std::vector<HWND> GetTopLevelWindows();
// The windows shown directly inside a window, topmost first.
std::vector<HWND> GetChildWindows(HWND parent);
// The window's title or name as UTF-8 text; empty when it has none.
std::string GetWindowText(HWND window);
// The top-level window that is active now; none when no window is.
HWND GetForegroundWindow();
// GA_ROOT: the outermost window of the window's top-level, the frame a
// window manager drew around it included; none for none or the desktop.
inline constexpr UINT GA_ROOT = 2;
HWND GetAncestor(HWND window, UINT flags);
// The application's top-level window (the one with the title) that the
// window belongs to or is the frame of; none for none or the desktop.
HWND GetTopLevelWindow(HWND window);
