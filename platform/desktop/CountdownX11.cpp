// The countdown on X11: an override-redirect window on a connection of its
// own, its digits drawn as seven segments (no font needed), and Escape
// taken by a passive grab on the root window, which leaves every other key
// to the programs the user works with meanwhile.

// clang-format off
#include "platform/desktop/CountdownWindow.h"
#include "platform/desktop/X11ErrorTrap.h"
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

using namespace CountdownDigits;
constexpr int PollMilliseconds = 20;

// The monitor under the pointer (RandR 1.5), else the whole screen.
XRectangle PointerMonitor(Display* display, Window root) {
  Window rootReturn = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
  XRectangle area{0, 0, (unsigned short)DisplayWidth(display, DefaultScreen(display)),
                  (unsigned short)DisplayHeight(display, DefaultScreen(display))};
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 105)
    return area;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; monitors && i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    if (x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height)
      area = XRectangle{short(m.x), short(m.y), (unsigned short)m.width, (unsigned short)m.height};
  }
  if (monitors) XRRFreeMonitors(monitors);
  return area;
}

void Draw(Display* display, Window window, GC gc, int seconds) {
  XClearWindow(display, window);
  for (const TBlock& r : LitSegments(seconds))
    XFillRectangle(display, window, gc, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  XFlush(display);
}

}  // namespace

void RunCountdownWindow(TCountdownState& state) {
  std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  Display* display = connection.get();
  if (!display) {
    while (!state.Stop && state.SecondsLeft() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state.Finished = true;
    return;
  }
  Window root = DefaultRootWindow(display);
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
  // Plain Escape, with Caps Lock and Num Lock on or off; one by one, since
  // a window manager's grab of Alt+Escape refuses a grab with any modifier.
  const unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  for (unsigned modifiers : locks) {
    TX11ErrorTrap trap(display);
    if (escape) XGrabKey(display, escape, modifiers, root, True, GrabModeAsync, GrabModeAsync);
  }
  XSelectInput(display, root, KeyPressMask);
  const int width = PlateWidth(std::max(state.SecondsLeft(), 1)), height = PlateHeight();
  const XRectangle monitor = PointerMonitor(display, root);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = Plate;
  Window window = XCreateWindow(display, root, monitor.x + monitor.width - width - Margin, monitor.y + Margin, width,
                                height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
  XStoreName(display, window, "Ostrane countdown");
  XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XSelectInput(display, window, ExposureMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, Lit);
  if (state.Shown) XMapRaised(display, window);
  int drawn = -1;
  while (!state.Stop) {
    const int left = state.SecondsLeft();
    if (left <= 0) break;
    if (state.Shown && left != drawn) {
      Draw(display, window, gc, left);
      drawn = left;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (!XPending(display)) ::poll(&fd, 1, PollMilliseconds);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress && event.xkey.keycode == escape) state.Cancelled = true;
      if (event.type == Expose && state.Shown) Draw(display, window, gc, left);
    }
    if (state.Cancelled) break;
    if (state.Shown) XRaiseWindow(display, window);
  }
  for (unsigned modifiers : locks)
    if (escape) XUngrabKey(display, escape, modifiers, root);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XSync(display, False);
  connection.reset();
  state.Finished = true;
}
