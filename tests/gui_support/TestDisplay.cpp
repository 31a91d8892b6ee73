#include "tests/gui_support/TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace GuiTest {
namespace {

int GErrorCount = 0;
int CountError(Display*, XErrorEvent*) {
  ++GErrorCount;
  return 0;
}

struct TXFree {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};
template <class T>
using TXPtr = std::unique_ptr<T, TXFree>;

unsigned ShiftOf(unsigned long mask) {
  unsigned s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
unsigned WidthOf(unsigned long mask) {
  mask >>= ShiftOf(mask);
  unsigned w = 0;
  while (mask & 1) {
    mask >>= 1;
    ++w;
  }
  return w;
}
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  unsigned width = WidthOf(mask);
  if (width == 0) return 0;
  uint32_t v = (pixel & mask) >> ShiftOf(mask);
  return width >= 8 ? v >> (width - 8) : (v * 255) / ((1u << width) - 1);
}

}  // namespace

struct TTestDisplay::TImpl {
  Display* Dpy = nullptr;
  Window RootWindow = 0;
  int Screen = 0;
  // MapNotify events per window whose structure this connection watches.
  std::map<Window, int> Maps;
  // Pings answered, by their stamp; the next stamp to send.
  std::map<long, bool> Pongs;
  long NextPing = 1;
  bool WatchingRoot = false;

  // Every event this connection reads goes through here, so that no wait
  // loses what another one counts.
  void Dispatch(const XEvent& event) {
    if (event.type == MapNotify && Maps.count(event.xmap.window)) ++Maps[event.xmap.window];
    if (event.type == ClientMessage && event.xclient.message_type == Intern("WM_PROTOCOLS") &&
        static_cast<Atom>(event.xclient.data.l[0]) == Intern("_NET_WM_PING"))
      Pongs[event.xclient.data.l[1]] = true;
  }
  void DrainEvents() {
    XSync(Dpy, False);
    while (XPending(Dpy)) {
      XEvent event;
      XNextEvent(Dpy, &event);
      Dispatch(event);
    }
  }
  // The reply goes to the root window, where this connection listens too.
  long SendPing(Window window) {
    if (!WatchingRoot) {
      XWindowAttributes attributes;
      XGetWindowAttributes(Dpy, RootWindow, &attributes);
      XSelectInput(Dpy, RootWindow, attributes.your_event_mask | StructureNotifyMask | SubstructureNotifyMask);
      WatchingRoot = true;
    }
    const long stamp = NextPing++;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Intern("_NET_WM_PING"));
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(Dpy, window, False, NoEventMask, &event);
    XFlush(Dpy);
    return stamp;
  }

  Atom Intern(const char* name) { return XInternAtom(Dpy, name, False); }

  std::optional<std::vector<unsigned char>> Property(Window w, Atom property, Atom type, int* format = nullptr,
                                                     unsigned long* count = nullptr) {
    Atom actualType;
    int actualFormat = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Dpy, w, property, 0, 1 << 20, False, type, &actualType, &actualFormat, &items, &after,
                           &data) != Success)
      return std::nullopt;
    TXPtr<unsigned char> guard(data);
    if (!data || actualType == 0) return std::nullopt;
    size_t bytes = actualFormat == 32 ? items * sizeof(long) : items * (actualFormat / 8);
    if (format) *format = actualFormat;
    if (count) *count = items;
    return std::vector<unsigned char>(data, data + bytes);
  }

  std::optional<Window> WindowProperty(Window w, const char* name) {
    unsigned long count = 0;
    auto data = Property(w, Intern(name), XA_WINDOW, nullptr, &count);
    if (!data || count < 1) return std::nullopt;
    return *reinterpret_cast<const long*>(data->data());
  }

  std::string Title(Window w) {
    if (auto name = Property(w, Intern("_NET_WM_NAME"), Intern("UTF8_STRING")))
      return std::string(name->begin(), name->end());
    char* name = nullptr;
    if (XFetchName(Dpy, w, &name) && name) {
      std::string result = name;
      XFree(name);
      return result;
    }
    return "";
  }

  void Walk(Window w, const std::function<void(Window)>& visit) {
    visit(w);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(Dpy, w, &root, &parent, &children, &count)) return;
    TXPtr<Window> guard(children);
    for (unsigned i = 0; i < count; ++i) Walk(children[i], visit);
  }

  void FakeKey(KeySym sym, bool press) {
    KeyCode code = XKeysymToKeycode(Dpy, sym);
    if (code == 0) throw std::runtime_error("no key for keysym " + std::to_string(sym));
    XTestFakeKeyEvent(Dpy, code, press, CurrentTime);
  }
};

TTestDisplay::TTestDisplay() : FImpl(std::make_unique<TImpl>()) {
  XSetErrorHandler(CountError);
  FImpl->Dpy = XOpenDisplay(nullptr);
  if (!FImpl->Dpy) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
  int event, error, major, minor;
  if (!XTestQueryExtension(FImpl->Dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(FImpl->Dpy);
    throw std::runtime_error("the X server lacks XTest");
  }
  FImpl->Screen = DefaultScreen(FImpl->Dpy);
  FImpl->RootWindow = RootWindow(FImpl->Dpy, FImpl->Screen);
  XTestGrabControl(FImpl->Dpy, True);  // our input still flows while another client grabs the server
}

TTestDisplay::~TTestDisplay() {
  if (FImpl->Dpy) XCloseDisplay(FImpl->Dpy);
}

int TTestDisplay::ScreenWidth() const { return DisplayWidth(FImpl->Dpy, FImpl->Screen); }
int TTestDisplay::ScreenHeight() const { return DisplayHeight(FImpl->Dpy, FImpl->Screen); }
TWindowId TTestDisplay::Root() const { return FImpl->RootWindow; }

bool TTestDisplay::HasWindowManager() {
  auto check = FImpl->WindowProperty(FImpl->RootWindow, "_NET_SUPPORTING_WM_CHECK");
  return check && *check != 0;
}

void TTestDisplay::Sync() { XSync(FImpl->Dpy, False); }
int TTestDisplay::ErrorCount() const { return GErrorCount; }

bool TTestDisplay::WaitUntilHandled(TWindowId window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (int round = 0; round < 2; ++round) {
    const long stamp = FImpl->SendPing(window);
    bool answered = WaitUntil(
        [&] {
          FImpl->DrainEvents();
          return FImpl->Pongs.erase(stamp) > 0;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()), 5ms);
    if (!answered) return false;
  }
  return true;
}

void TTestDisplay::MovePointer(int x, int y) {
  XTestFakeMotionEvent(FImpl->Dpy, FImpl->Screen, x, y, CurrentTime);
  Sync();
}

void TTestDisplay::PressButton(int button) {
  XTestFakeButtonEvent(FImpl->Dpy, button, True, CurrentTime);
  Sync();
}

void TTestDisplay::ReleaseButton(int button) {
  XTestFakeButtonEvent(FImpl->Dpy, button, False, CurrentTime);
  Sync();
}

void TTestDisplay::Click(int button) {
  PressButton(button);
  std::this_thread::sleep_for(30ms);
  ReleaseButton(button);
}

void TTestDisplay::KeyChord(const std::string& chord) {
  std::vector<KeySym> keys;
  std::istringstream parts(chord);
  for (std::string part; std::getline(parts, part, '+');) {
    KeySym sym = part == "Ctrl"    ? XK_Control_L
                 : part == "Shift" ? XK_Shift_L
                 : part == "Alt"   ? XK_Alt_L
                                   : XStringToKeysym(part.c_str());
    // Letters are named by their lower-case keysym; the chord's modifiers decide the case.
    if (part.size() == 1 && part[0] >= 'A' && part[0] <= 'Z')
      sym = XStringToKeysym(std::string(1, part[0] + 32).c_str());
    if (sym == NoSymbol) throw std::runtime_error("unknown key " + part);
    keys.push_back(sym);
  }
  for (KeySym k : keys) FImpl->FakeKey(k, true);
  Sync();
  std::this_thread::sleep_for(20ms);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) FImpl->FakeKey(*it, false);
  Sync();
}

namespace {

KeySym KeyNamed(const std::string& name) {
  KeySym sym = name == "Ctrl" ? XK_Control_L : name == "Shift" ? XK_Shift_L : name == "Alt" ? XK_Alt_L
                                                                              : XStringToKeysym(name.c_str());
  if (sym == NoSymbol) throw std::runtime_error("unknown key " + name);
  return sym;
}

}  // namespace

void TTestDisplay::PressKey(const std::string& name) {
  FImpl->FakeKey(KeyNamed(name), true);
  Sync();
}

void TTestDisplay::ReleaseKey(const std::string& name) {
  FImpl->FakeKey(KeyNamed(name), false);
  Sync();
}

void TTestDisplay::TypeText(const std::string& ascii) {
  for (char c : ascii) {
    bool shift = (c >= 'A' && c <= 'Z');
    KeySym sym = c == ' ' ? XK_space : XStringToKeysym(std::string(1, shift ? c + 32 : c).c_str());
    if (shift) FImpl->FakeKey(XK_Shift_L, true);
    FImpl->FakeKey(sym, true);
    FImpl->FakeKey(sym, false);
    if (shift) FImpl->FakeKey(XK_Shift_L, false);
  }
  Sync();
}

std::pair<int, int> TTestDisplay::PointerPosition() {
  Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(FImpl->Dpy, FImpl->RootWindow, &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

std::vector<TWindowId> TTestDisplay::FindWindows(const std::string& title) {
  std::vector<TWindowId> found;
  FImpl->Walk(FImpl->RootWindow, [&](Window w) {
    if (w != FImpl->RootWindow && IsShown(w) && FImpl->Title(w) == title) found.push_back(w);
  });
  return found;
}

std::optional<TWindowId> TTestDisplay::FindWindow(const std::string& title) {
  auto found = FindWindows(title);
  if (found.empty()) return std::nullopt;
  return found.front();
}

TWindowId TTestDisplay::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  std::optional<TWindowId> found;
  if (!WaitUntil([&] { return (found = FindWindow(title)).has_value(); }, timeout, 50ms))
    throw std::runtime_error("no window \"" + title + "\" appeared");
  return *found;
}

bool TTestDisplay::WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return !FindWindow(title); }, timeout, 50ms);
}

std::string TTestDisplay::WindowTitle(TWindowId window) { return FImpl->Title(window); }

bool TTestDisplay::IsShown(TWindowId window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(FImpl->Dpy, window, &a)) return false;
  return a.map_state == IsViewable;
}

std::optional<TGeometry> TTestDisplay::Geometry(TWindowId window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(FImpl->Dpy, window, &a)) return std::nullopt;
  Window child;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(FImpl->Dpy, window, FImpl->RootWindow, 0, 0, &x, &y, &child)) return std::nullopt;
  return TGeometry{x, y, a.width, a.height};
}

int TTestDisplay::MapCount(TWindowId window) {
  if (!FImpl->Maps.count(window)) {
    XSelectInput(FImpl->Dpy, window, StructureNotifyMask);
    FImpl->Maps[window] = 0;
  }
  FImpl->DrainEvents();
  return FImpl->Maps[window];
}

TGeometry TTestDisplay::SteadyGeometry(TWindowId window, std::chrono::milliseconds timeout) {
  std::optional<TGeometry> last;
  int same = 0;
  bool settled = WaitUntil(
      [&] {
        std::optional<TGeometry> now = IsShown(window) ? Geometry(window) : std::nullopt;
        same = now && now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      timeout, 50ms);
  if (!settled) throw std::runtime_error("window " + std::to_string(window) + " did not settle");
  return *last;
}

TWindowId TTestDisplay::TopLevelFrame(TWindowId window) {
  Window w = window;
  while (true) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(FImpl->Dpy, w, &root, &parent, &children, &count)) return window;
    TXPtr<Window> guard(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

std::vector<TWindowId> TTestDisplay::Children(TWindowId window) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  std::vector<TWindowId> result;
  if (!XQueryTree(FImpl->Dpy, window, &root, &parent, &children, &count)) return result;
  TXPtr<Window> guard(children);
  result.assign(children, children + count);
  return result;
}

TWindowId TTestDisplay::ActiveWindow() {
  if (HasWindowManager())
    if (auto active = FImpl->WindowProperty(FImpl->RootWindow, "_NET_ACTIVE_WINDOW")) return *active;
  Window focus = 0;
  int revert;
  XGetInputFocus(FImpl->Dpy, &focus, &revert);
  return focus;
}

void TTestDisplay::Activate(TWindowId window) {
  if (HasWindowManager()) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = FImpl->Intern("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: obeyed without focus-stealing checks
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(FImpl->Dpy, FImpl->RootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(FImpl->Dpy, window);
    XSetInputFocus(FImpl->Dpy, window, RevertToParent, CurrentTime);
  }
  Sync();
}

void TTestDisplay::MoveResize(TWindowId window, int x, int y, int width, int height) {
  XMoveResizeWindow(FImpl->Dpy, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  Sync();
}

std::optional<std::pair<int, int>> TTestDisplay::MinSizeHint(TWindowId window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(FImpl->Dpy, window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

void TTestDisplay::RequestClose(TWindowId window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = FImpl->Intern("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(FImpl->Intern("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(FImpl->Dpy, window, False, NoEventMask, &e);
  Sync();
}

void TTestDisplay::SetMaximized(TWindowId window, bool maximized) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = FImpl->Intern("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = maximized ? 1 : 0;  // add, remove
  e.xclient.data.l[1] = static_cast<long>(FImpl->Intern("_NET_WM_STATE_MAXIMIZED_VERT"));
  e.xclient.data.l[2] = static_cast<long>(FImpl->Intern("_NET_WM_STATE_MAXIMIZED_HORZ"));
  e.xclient.data.l[3] = 2;  // from a pager
  XSendEvent(FImpl->Dpy, FImpl->RootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  Sync();
}

bool TTestDisplay::IsMaximized(TWindowId window) {
  unsigned long count = 0;
  auto data = FImpl->Property(window, FImpl->Intern("_NET_WM_STATE"), XA_ATOM, nullptr, &count);
  if (!data) return false;
  const long* atoms = reinterpret_cast<const long*>(data->data());
  bool vertical = false, horizontal = false;
  for (unsigned long i = 0; i < count; ++i) {
    vertical |= static_cast<Atom>(atoms[i]) == FImpl->Intern("_NET_WM_STATE_MAXIMIZED_VERT");
    horizontal |= static_cast<Atom>(atoms[i]) == FImpl->Intern("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  return vertical && horizontal;
}

TTestImage TTestDisplay::ScreenArea(const TGeometry& area) {
  TTestImage result(area.Width, area.Height);
  // Only the part on the screen can be read; the rest stays black.
  int x0 = std::max(area.X, 0), y0 = std::max(area.Y, 0);
  int x1 = std::min(area.X + area.Width, ScreenWidth()), y1 = std::min(area.Y + area.Height, ScreenHeight());
  if (x1 <= x0 || y1 <= y0) return result;
  XImage* image = XGetImage(FImpl->Dpy, FImpl->RootWindow, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("XGetImage of the root window failed");
  auto destroy = [](XImage* i) { XDestroyImage(i); };
  std::unique_ptr<XImage, decltype(destroy)> guard(image, destroy);
  Visual* visual = DefaultVisual(FImpl->Dpy, FImpl->Screen);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      unsigned long p = XGetPixel(image, x - x0, y - y0);
      result.At(x - area.X, y - area.Y) =
          Channel(p, visual->red_mask) << 16 | Channel(p, visual->green_mask) << 8 | Channel(p, visual->blue_mask);
    }
  return result;
}

bool TTestDisplay::ShowsDarkText(const TGeometry& area) {
  TTestImage shot = ScreenArea(area);
  int dark = 0;
  for (uint32_t pixel : shot.Pixels)
    if (((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && (pixel & 0xFF) < 0x50) ++dark;
  return dark > 10;
}

TTestImage TTestDisplay::Screenshot() { return ScreenArea({0, 0, ScreenWidth(), ScreenHeight()}); }

TCursorImage TTestDisplay::CurrentCursor() {
  TCursorImage result;
  XFixesCursorImage* image = XFixesGetCursorImage(FImpl->Dpy);
  if (!image) return result;
  TXPtr<XFixesCursorImage> guard(image);
  result.Width = image->width;
  result.Height = image->height;
  result.XHot = image->xhot;
  result.YHot = image->yhot;
  result.Serial = image->cursor_serial;
  if (image->name) result.Name = image->name;
  result.Argb.resize(static_cast<size_t>(image->width) * image->height);
  for (size_t i = 0; i < result.Argb.size(); ++i) result.Argb[i] = static_cast<uint32_t>(image->pixels[i]);
  return result;
}

TCursorImage TTestDisplay::FontCursorImage(unsigned shape) {
  auto [px, py] = PointerPosition();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  ::Cursor cursor = XCreateFontCursor(FImpl->Dpy, shape);
  attributes.cursor = cursor;
  Window w = XCreateWindow(FImpl->Dpy, FImpl->RootWindow, px - 20, py - 20, 40, 40, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
  XMapRaised(FImpl->Dpy, w);
  Sync();
  TCursorImage result;
  WaitUntil(
      [&] {
        result = CurrentCursor();
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask;
        XQueryPointer(FImpl->Dpy, FImpl->RootWindow, &root, &child, &rx, &ry, &wx, &wy, &mask);
        return child == w;
      },
      2000ms);
  std::this_thread::sleep_for(50ms);
  result = CurrentCursor();
  XDestroyWindow(FImpl->Dpy, w);
  XFreeCursor(FImpl->Dpy, cursor);
  Sync();
  return result;
}

std::string SaveScreenshot(TTestDisplay& display, const std::string& name) {
  const char* dir = std::getenv("OSTRANE_SCREENSHOT_DIR");
  std::string folder = dir && *dir ? dir : "/tmp/ostrane-screenshots";
  mkdir(folder.c_str(), 0755);
  std::string path = folder + "/" + name + ".png";
  SavePng(display.Screenshot(), path);
  return path;
}

}  // namespace GuiTest
