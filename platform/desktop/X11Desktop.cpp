// The window functions on X11, on a display connection of their own.
// X errors of this connection (a window destroyed between two requests, a
// read outside the screen) turn into failed calls instead of ending the
// program; other connections keep whatever handler they had.

// Our header first: X11 defines macros (None, Bool, Status) that the
// platform headers would trip over.
#include "platform/desktop/X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/X11ErrorTrap.h"
#include "platform/desktop/X11ScreenReader.h"
#include "platform/desktop/X11SettleWatch.h"

namespace {

struct TXFree {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};
template <class T>
using TXPtr = std::unique_ptr<T, TXFree>;

struct TDisplayCloser {
  void operator()(Display* display) const {
    if (display) XCloseDisplay(display);
  }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayCloser>;

// Blackens rows of width pixels.
void Blacken(uint8_t* bgrx, int width, int height, ptrdiff_t stride) {
  if (width <= 0) return;
  for (int row = 0; row < height; ++row) std::memset(bgrx + row * stride, 0, static_cast<size_t>(width) * 4);
}

class TX11Desktop;

// The screen's pixels inside one window rectangle, read when asked for.
class TX11WindowSurface : public TDeviceSurface {
 public:
  TX11WindowSurface(TX11Desktop& desktop, RECT rect) : FDesktop(desktop), FRect(rect) {}
  int Width() const override { return FRect.right - FRect.left; }
  int Height() const override { return FRect.bottom - FRect.top; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override;

 private:
  TX11Desktop& FDesktop;
  RECT FRect;
};

class TX11Desktop : public TDesktopBackend {
 public:
  explicit TX11Desktop(TDisplayPtr display) : FDisplay(std::move(display)), FRoot(DefaultRootWindow(FDisplay.get())) {
    int eventBase = 0, errorBase = 0;
    FHasShape = XShapeQueryExtension(Dpy(), &eventBase, &errorBase);
  }

  HWND WindowFromPoint(POINT point) override;
  HWND DesktopWindow() override { return HWND(FRoot); }
  bool WindowRect(HWND window, RECT& rect) override;
  bool Activate(HWND window) override;
  bool Raise(HWND window) override;
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override;
  bool WindowExists(HWND window) override;
  std::vector<HWND> TopLevelWindows() override;
  std::vector<HWND> ChildWindows(HWND parent) override;
  std::string WindowText(HWND window) override;
  HWND ActiveWindow() override;
  HWND FrameWindow(HWND window) override;
  HWND TopLevelWindow(HWND window) override;
  std::optional<TAccessibleWindow> AccessibleWindow(HWND window) override;
  std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT& rect) override;
  std::unique_ptr<TScreenSettling> WatchSettling(HWND target, const RECT& area, HWND own,
                                                 const RECT& ownClient) override;
  std::vector<TMonitorInfo> Monitors() override;
  std::optional<TPointerImage> PointerImage() override;
  std::optional<POINT> PointerPosition() override;

  // Reads the screen block at (x, y) in root coordinates; off screen black.
  void ReadScreen(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride);

 private:
  Display* Dpy() const { return FDisplay.get(); }
  // Atoms are looked up once per connection.
  Atom Intern(const char* name) {
    Atom& atom = FAtoms[name];
    if (!atom) atom = XInternAtom(Dpy(), name, False);
    return atom;
  }
  std::optional<std::vector<long>> CardinalProperty(Window window, Atom property, Atom type);
  bool HasWmState(Window window);
  std::vector<Window> Children(Window window);
  std::optional<Window> Parent(Window window);
  Window TopLevel(Window window);
  Window FindClient(Window frame);
  Window ClientOf(Window window);
  bool WmSupports(const char* atomName);
  bool RunsHere(Window window);
  bool ShapeContains(Window window, int kind, int x, int y);
  Time ServerTime();
  bool TakesPointerAt(Window window, int x, int y);
  Window ChildAt(Window window, int& x, int& y);
  std::vector<Window> PathAt(POINT point);
  void ShrinkByFrameExtents(Window window, RECT& rect);
  bool IsShownInputOutput(Window window, bool* overrideRedirect = nullptr);
  std::optional<std::string> TextProperty(Window window, Atom property);

  TDisplayPtr FDisplay;
  Window FRoot;
  bool FHasShape = false;
  std::map<std::string, Atom> FAtoms;
  // Never mapped; it goes with the connection.
  Window FStampWindow = 0;
  TX11ScreenReader FReader{FDisplay.get()};
  // The settle watches' events come on a connection of their own, opened
  // at the first one.
  TDisplayPtr FWatchDisplay;
};

std::optional<std::vector<long>> TX11Desktop::CardinalProperty(Window window, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(Dpy(), window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  TXPtr<unsigned char> guard(data);
  if (!data || actualType == 0 || format != 32) return std::nullopt;
  const long* values = reinterpret_cast<const long*>(data);
  return std::vector<long>(values, values + count);
}

bool TX11Desktop::HasWmState(Window window) {
  Atom wmState = Intern("WM_STATE");
  return CardinalProperty(window, wmState, wmState).has_value();
}

std::vector<Window> TX11Desktop::Children(Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(Dpy(), window, &root, &parent, &children, &count)) return {};
  TXPtr<Window> guard(children);
  return std::vector<Window>(children, children + count);
}

std::optional<Window> TX11Desktop::Parent(Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(Dpy(), window, &root, &parent, &children, &count)) return std::nullopt;
  TXPtr<Window> guard(children);
  return parent;
}

// The ancestor that is a child of the root: a window manager's frame, or
// the top-level itself where nothing reparents it.
Window TX11Desktop::TopLevel(Window window) {
  Window current = window;
  while (current != FRoot) {
    auto parent = Parent(current);
    if (!parent || *parent == 0) return window;
    if (*parent == FRoot) return current;
    current = *parent;
  }
  return FRoot;
}

// The application window a window manager put inside a frame (the one
// carrying WM_STATE), searched breadth first; 0 when there is none.
Window TX11Desktop::FindClient(Window frame) {
  std::vector<Window> level = Children(frame);
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window w : level) {
      if (HasWmState(w)) return w;
      auto children = Children(w);
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return 0;
}

// The application's top-level window that a window belongs to: itself or
// the ancestor carrying WM_STATE, the client inside a frame, or the
// top-level where no window manager marks clients.
Window TX11Desktop::ClientOf(Window window) {
  for (Window current = window; current && current != FRoot;) {
    if (HasWmState(current)) return current;
    auto parent = Parent(current);
    if (!parent) return 0;
    current = *parent;
  }
  Window top = TopLevel(window);
  if (top == FRoot) return FRoot;
  Window client = FindClient(top);
  return client ? client : top;
}

// Whether the window's region of that kind holds the point (relative to
// the inside of its border); an unshaped window's region is its rectangle.
bool TX11Desktop::ShapeContains(Window window, int kind, int x, int y) {
  int count = 0, ordering = 0;
  TXPtr<XRectangle> rects(XShapeGetRectangles(Dpy(), window, kind, &count, &ordering));
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rects.get()[i];
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
  }
  return false;
}

// A shaped window is found only where it is drawn and takes input: an
// overlay with an empty input region (a compositor's, a toolkit's shadow)
// lets the pointer through to the window below, as the server does.
bool TX11Desktop::TakesPointerAt(Window window, int x, int y) {
  if (!FHasShape) return true;
  return ShapeContains(window, ShapeBounding, x, y) && ShapeContains(window, ShapeInput, x, y);
}

// The child of the window that the pointer would reach at (x, y), relative
// to the inside of the window: the topmost viewable InputOutput child whose
// shape holds the point and takes input; x and y become relative to its
// inside. The server finds the topmost mapped child under the point in one
// request, honouring both shapes; only when that child is InputOnly are
// the children checked one by one. 0 when there is none.
Window TX11Desktop::ChildAt(Window window, int& x, int& y) {
  Window child = 0;
  int childX = 0, childY = 0;
  if (!XTranslateCoordinates(Dpy(), window, window, x, y, &childX, &childY, &child) || child == 0) return 0;
  XWindowAttributes a;
  auto enter = [&](Window found) {
    x -= a.x + a.border_width;
    y -= a.y + a.border_width;
    return found;
  };
  if (XGetWindowAttributes(Dpy(), child, &a) && a.c_class == InputOutput && a.map_state == IsViewable)
    return enter(child);
  auto children = Children(window);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {  // topmost first
    if (!XGetWindowAttributes(Dpy(), *it, &a)) continue;
    if (a.c_class != InputOutput || a.map_state != IsViewable) continue;
    int outerWidth = a.width + 2 * a.border_width, outerHeight = a.height + 2 * a.border_width;
    if (x < a.x || y < a.y || x >= a.x + outerWidth || y >= a.y + outerHeight) continue;
    if (TakesPointerAt(*it, x - a.x - a.border_width, y - a.y - a.border_width)) return enter(*it);
  }
  return 0;
}

// The windows from a child of the root down to the deepest one under the
// point, top first; empty on the bare desktop.
std::vector<Window> TX11Desktop::PathAt(POINT point) {
  std::vector<Window> path;
  int x = point.x, y = point.y;
  for (Window current = FRoot; (current = ChildAt(current, x, y)) != 0;) path.push_back(current);
  return path;
}

HWND TX11Desktop::WindowFromPoint(POINT point) {
  TX11ErrorTrap trap(Dpy());
  std::vector<Window> path = PathAt(point);
  if (path.empty()) return HWND(FRoot);
  // Inside a window manager's frame, a point off the application's own
  // window lies on the decorations: the frame stands for the whole window.
  Window top = path.front();
  if (std::none_of(path.begin(), path.end(), [&](Window w) { return HasWmState(w); }) && FindClient(top) != 0)
    return HWND(top);
  return HWND(path.back());
}

// Toolkits that draw their own shadow publish its width per side as
// _GTK_FRAME_EXTENTS (left, right, top, bottom) on their top-level.
void TX11Desktop::ShrinkByFrameExtents(Window window, RECT& rect) {
  Window top = TopLevel(window);
  Window client = ClientOf(window);
  if (window != top && window != client) return;
  auto extents = CardinalProperty(client, Intern("_GTK_FRAME_EXTENTS"), XA_CARDINAL);
  if (!extents || extents->size() != 4) return;
  long left = std::max(0L, (*extents)[0]), right = std::max(0L, (*extents)[1]);
  long topMargin = std::max(0L, (*extents)[2]), bottom = std::max(0L, (*extents)[3]);
  if (left + right >= rect.right - rect.left || topMargin + bottom >= rect.bottom - rect.top) return;
  rect.left += left;
  rect.right -= right;
  rect.top += topMargin;
  rect.bottom -= bottom;
}

bool TX11Desktop::WindowRect(HWND handle, RECT& rect) {
  Window window = handle.Value;
  TX11ErrorTrap trap(Dpy());
  XWindowAttributes a;
  if (!XGetWindowAttributes(Dpy(), window, &a) || trap.Failed()) return false;
  Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(Dpy(), window, FRoot, 0, 0, &x, &y, &child) || trap.Failed()) return false;
  rect.left = x - a.border_width;
  rect.top = y - a.border_width;
  rect.right = rect.left + a.width + 2 * a.border_width;
  rect.bottom = rect.top + a.height + 2 * a.border_width;
  if (window != FRoot) ShrinkByFrameExtents(window, rect);
  return !trap.Failed();
}

bool TX11Desktop::WmSupports(const char* atomName) {
  auto check = CardinalProperty(FRoot, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  if (!check || check->empty() || (*check)[0] == 0) return false;
  auto supported = CardinalProperty(FRoot, Intern("_NET_SUPPORTED"), XA_ATOM);
  if (!supported) return false;
  long wanted = static_cast<long>(Intern(atomName));
  return std::find(supported->begin(), supported->end(), wanted) != supported->end();
}

// The server's present time: the stamp of a property change on a window of
// our own. A manager preventing focus stealing ignores an activation
// request without one.
Time TX11Desktop::ServerTime() {
  if (!FStampWindow) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    FStampWindow = XCreateWindow(Dpy(), FRoot, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
  }
  XChangeProperty(Dpy(), FStampWindow, Intern("_OSTRANE_TIMESTAMP"), XA_STRING, 8, PropModeAppend, nullptr, 0);
  // The event is queued before the reply to the round trip.
  XSync(Dpy(), False);
  XEvent event;
  if (!XCheckTypedWindowEvent(Dpy(), FStampWindow, PropertyNotify, &event)) return CurrentTime;
  return event.xproperty.time;
}

bool TX11Desktop::Activate(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  Window client = ClientOf(handle.Value);
  if (client == 0 || client == FRoot || trap.Failed()) return false;
  if (WmSupports("_NET_ACTIVE_WINDOW")) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Source 2 (a pager): the user asked for this window, so no focus-stealing rules apply.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = static_cast<long>(ServerTime());
    XSendEvent(Dpy(), FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XSetInputFocus(Dpy(), client, RevertToPointerRoot, CurrentTime);
  }
  return !trap.Failed();
}

bool TX11Desktop::Raise(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  Window top = TopLevel(handle.Value);
  if (top == FRoot || trap.Failed()) return false;
  XRaiseWindow(Dpy(), top);
  // Under a reparenting manager the frame is the manager's; a stacking
  // request on the application's own window is what it honours.
  Window client = ClientOf(handle.Value);
  if (client != top && client != FRoot && client != 0) XRaiseWindow(Dpy(), client);
  return !trap.Failed();
}

std::unique_ptr<TDeviceSurface> TX11Desktop::WindowSurface(HWND window) {
  RECT rect;
  if (!WindowRect(window, rect)) return nullptr;
  return std::make_unique<TX11WindowSurface>(*this, rect);
}

void TX11Desktop::ReadScreen(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) {
  // The root's current size: the screen may have been resized since the start.
  XWindowAttributes root;
  bool known;
  {
    TX11ErrorTrap trap(Dpy());
    known = XGetWindowAttributes(Dpy(), FRoot, &root) && root.visual && !trap.Failed();
  }
  int left = known ? std::max(x, 0) : x, top = known ? std::max(y, 0) : y;
  int right = known ? std::min(x + width, root.width) : x, bottom = known ? std::min(y + height, root.height) : y;
  if (right <= left || bottom <= top) return Blacken(bgrx, width, height, stride);
  // Black off the screen: the bands above, below and beside the part on it.
  Blacken(bgrx, width, top - y, stride);
  Blacken(bgrx + (bottom - y) * stride, width, y + height - bottom, stride);
  uint8_t* target = bgrx + (top - y) * stride + (left - x) * 4;
  Blacken(bgrx + (top - y) * stride, left - x, bottom - top, stride);
  Blacken(target + (right - left) * 4, x + width - right, bottom - top, stride);
  if (!FReader.Read(FRoot, root, left, top, right - left, bottom - top, target, stride))
    Blacken(target, right - left, bottom - top, stride);
}

void TX11WindowSurface::ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) {
  if (width <= 0 || height <= 0) return;
  // Only the window's own rectangle is its surface; outside it is black.
  int left = std::max(x, 0), top = std::max(y, 0);
  int right = std::min(x + width, Width()), bottom = std::min(y + height, Height());
  if (right <= left || bottom <= top) return Blacken(bgrx, width, height, stride);
  Blacken(bgrx, width, top - y, stride);
  Blacken(bgrx + (bottom - y) * stride, width, y + height - bottom, stride);
  Blacken(bgrx + (top - y) * stride, left - x, bottom - top, stride);
  uint8_t* target = bgrx + static_cast<ptrdiff_t>(top - y) * stride + (left - x) * 4;
  Blacken(target + (right - left) * 4, x + width - right, bottom - top, stride);
  FDesktop.ReadScreen(FRect.left + left, FRect.top + top, right - left, bottom - top, target, stride);
}

bool TX11Desktop::WindowExists(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  XWindowAttributes a;
  return XGetWindowAttributes(Dpy(), handle.Value, &a) && !trap.Failed();
}

// Mapped with all its ancestors, and drawn (not an input-only window).
bool TX11Desktop::IsShownInputOutput(Window window, bool* overrideRedirect) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(Dpy(), window, &a)) return false;
  if (overrideRedirect) *overrideRedirect = a.override_redirect;
  return a.c_class == InputOutput && a.map_state == IsViewable;
}

std::vector<HWND> TX11Desktop::TopLevelWindows() {
  TX11ErrorTrap trap(Dpy());
  std::vector<HWND> windows;
  auto children = Children(FRoot);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {  // topmost first
    bool overrideRedirect = false;
    if (!IsShownInputOutput(*it, &overrideRedirect) || overrideRedirect) continue;
    Window client = HasWmState(*it) ? *it : FindClient(*it);
    if (client != 0 && !IsShownInputOutput(client)) continue;
    windows.push_back(HWND(client != 0 ? client : *it));
  }
  if (trap.Failed()) std::erase_if(windows, [&](HWND w) { return !WindowExists(w); });
  return windows;
}

std::vector<HWND> TX11Desktop::ChildWindows(HWND parent) {
  TX11ErrorTrap trap(Dpy());
  std::vector<HWND> windows;
  auto children = Children(parent.Value);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (IsShownInputOutput(*it)) windows.push_back(HWND(*it));
  return trap.Failed() ? std::vector<HWND>() : windows;
}

// A text property as UTF-8: UTF8_STRING as it is, STRING from Latin-1,
// COMPOUND_TEXT through Xlib's conversion.
std::optional<std::string> TX11Desktop::TextProperty(Window window, Atom property) {
  XTextProperty text{};
  if (!XGetTextProperty(Dpy(), window, &text, property) || !text.value) return std::nullopt;
  TXPtr<unsigned char> guard(text.value);
  if (text.format != 8) return std::nullopt;
  std::string bytes(reinterpret_cast<const char*>(text.value), text.nitems);
  if (text.encoding == Intern("UTF8_STRING")) return bytes;
  if (text.encoding == XA_STRING) {
    std::string utf8;
    for (unsigned char c : bytes) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | c >> 6);
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return utf8;
  }
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(Dpy(), &text, &list, &count) < Success || !list) return std::nullopt;
  std::string utf8 = count > 0 && list[0] ? list[0] : "";
  XFreeStringList(list);
  return utf8;
}

std::string TX11Desktop::WindowText(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  auto text = TextProperty(handle.Value, Intern("_NET_WM_NAME"));
  if (!text) text = TextProperty(handle.Value, XA_WM_NAME);
  if (trap.Failed() || !text) return {};
  // Up to a terminating zero, as a window's text ends there.
  return text->substr(0, text->find('\0'));
}

HWND TX11Desktop::ActiveWindow() {
  TX11ErrorTrap trap(Dpy());
  Window active = 0;
  if (WmSupports("_NET_ACTIVE_WINDOW")) {
    auto value = CardinalProperty(FRoot, Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (value && !value->empty()) active = static_cast<Window>((*value)[0]);
  } else {
    int revert = 0;
    XGetInputFocus(Dpy(), &active, &revert);
    if (active == PointerRoot) active = 0;
  }
  if (active == 0 || active == FRoot || trap.Failed()) return HWND();
  Window client = ClientOf(active);
  if (client == 0 || client == FRoot || trap.Failed()) return HWND();
  return HWND(client);
}

HWND TX11Desktop::FrameWindow(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  if (handle.Value == FRoot) return HWND();
  Window top = TopLevel(handle.Value);
  if (top == FRoot || trap.Failed()) return HWND();
  return HWND(top);
}

HWND TX11Desktop::TopLevelWindow(HWND handle) {
  TX11ErrorTrap trap(Dpy());
  if (handle.Value == FRoot) return HWND();
  Window client = ClientOf(handle.Value);
  if (client == 0 || client == FRoot || trap.Failed()) return HWND();
  return HWND(client);
}

// A top-level's own window: the one carrying WM_STATE under a window
// manager, a child of the root without one.
std::optional<TAccessibleWindow> TX11Desktop::AccessibleWindow(HWND handle) {
  Window window = handle.Value;
  if (window == 0 || window == FRoot) return std::nullopt;
  TX11ErrorTrap trap(Dpy());
  auto parent = Parent(window);
  if (!parent || (!HasWmState(window) && *parent != FRoot)) return std::nullopt;
  TAccessibleWindow top;
  // A process id names a process of this machine only.
  auto pid = CardinalProperty(window, Intern("_NET_WM_PID"), XA_CARDINAL);
  if (pid && !pid->empty() && RunsHere(window)) top.ProcessId = static_cast<uint32_t>((*pid)[0]);
  if (!WindowRect(handle, top.ClientRect) || !WindowRect(HWND(TopLevel(window)), top.FrameRect) || trap.Failed())
    return std::nullopt;
  return top;
}

// Whether the window's program says it runs on this machine (WM_CLIENT_MACHINE).
bool TX11Desktop::RunsHere(Window window) {
  XTextProperty machine{};
  if (!XGetWMClientMachine(Dpy(), window, &machine) || !machine.value) return false;
  TXPtr<unsigned char> guard(machine.value);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return false;
  std::string name(reinterpret_cast<const char*>(machine.value), machine.nitems);
  return name == host;
}

std::unique_ptr<TDeviceSurface> TX11Desktop::ScreenSurface(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
  return std::make_unique<TX11WindowSurface>(*this, rect);
}

}  // namespace

// RandR 1.5's monitors: the outputs' areas and those a user set up.
std::vector<TMonitorInfo> TX11Desktop::Monitors() {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(Dpy(), &eventBase, &errorBase) || !XRRQueryVersion(Dpy(), &major, &minor) ||
      major * 100 + minor < 105)
    return {};
  TX11ErrorTrap trap(Dpy());
  int count = 0;
  std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> list(XRRGetMonitors(Dpy(), FRoot, True, &count),
                                                                   XRRFreeMonitors);
  std::vector<TMonitorInfo> monitors;
  for (int i = 0; list && i < count; ++i) {
    const XRRMonitorInfo& m = list.get()[i];
    TMonitorInfo monitor;
    if (TXPtr<char> name{XGetAtomName(Dpy(), m.name)}) monitor.Name = name.get();
    monitor.Rect = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
    monitor.Primary = m.primary;
    if (m.width > 0 && m.height > 0) monitors.push_back(std::move(monitor));
  }
  return monitors;
}

std::optional<POINT> TX11Desktop::PointerPosition() {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(Dpy(), FRoot, &root, &child, &x, &y, &wx, &wy, &mask)) return std::nullopt;
  return POINT{x, y};
}

// XFixes hands the cursor's premultiplied pixels in longs, 32 bits used.
std::optional<TPointerImage> TX11Desktop::PointerImage() {
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(Dpy(), &eventBase, &errorBase)) return std::nullopt;
  int major = 0, minor = 0;
  XFixesQueryVersion(Dpy(), &major, &minor);
  if (major < 1) return std::nullopt;
  TX11ErrorTrap trap(Dpy());
  TXPtr<XFixesCursorImage> cursor(XFixesGetCursorImage(Dpy()));
  if (!cursor || trap.Failed()) return std::nullopt;
  TPointerImage image;
  image.Position = POINT{cursor->x, cursor->y};
  image.Hotspot = POINT{cursor->xhot, cursor->yhot};
  image.Width = cursor->width;
  image.Height = cursor->height;
  const size_t count = static_cast<size_t>(cursor->width) * cursor->height;
  image.Pixels.reserve(count);
  for (size_t i = 0; i < count; ++i) image.Pixels.push_back(static_cast<uint32_t>(cursor->pixels[i]));
  return image;
}

std::unique_ptr<TScreenSettling> TX11Desktop::WatchSettling(HWND target, const RECT& area, HWND own,
                                                          const RECT& ownClient) {
  TX11SettleWindows windows;
  RECT ownMeant{};
  {
    TX11ErrorTrap trap(Dpy());
    windows.Target = target.Value == FRoot ? FRoot : TopLevel(target.Value);
    Window focus = target.Value == FRoot ? 0 : ClientOf(target.Value);
    windows.Focus = focus == FRoot ? 0 : focus;
    windows.Pointed = target.Value == FRoot ? 0 : target.Value;
    Window ownTop = own ? TopLevel(own.Value) : 0;
    windows.Own = ownTop == FRoot ? 0 : ownTop;
    // The own top-level where its client area is meant to be, with the
    // frame's margins it has now.
    RECT frame, client;
    if (windows.Own && WindowRect(HWND(windows.Own), frame) && WindowRect(own, client))
      ownMeant = RECT{ownClient.left - (client.left - frame.left), ownClient.top - (client.top - frame.top),
                      ownClient.right + (frame.right - client.right), ownClient.bottom + (frame.bottom - client.bottom)};
    if (trap.Failed() || windows.Target == 0) return nullptr;
  }
  if (!FWatchDisplay) FWatchDisplay.reset(XOpenDisplay(DisplayString(Dpy())));
  return WatchX11Settling(FWatchDisplay.get(), windows, area, ownMeant);
}

std::unique_ptr<TDesktopBackend> OpenX11DesktopBackend() {
  TDisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  return std::make_unique<TX11Desktop>(std::move(display));
}
