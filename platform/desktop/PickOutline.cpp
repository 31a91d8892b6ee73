// The pick outline on X11: two override-redirect windows shaped as rings,
// a dark one outside and a light one inside it, so the outline shows on
// light and on dark content. Their input regions are empty, so the pointer
// and every look-up pass through them, and the server paints them from
// their background colours, so they need no drawing of their own.

// Our headers first: X11 defines macros (None, Bool, Status) that the
// platform headers would trip over.
// clang-format off
#include "platform/desktop/PickOutline.h"
#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/MonitorDesktop.h"
#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/KdeDesktop.h"
#include "platform/desktop/WlrLayerOutline.h"
#include "platform/desktop/WlrootsDesktop.h"
#include "platform/desktop/X11Desktop.h"
// clang-format on

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Each ring is this wide; the outline lies just outside the rectangle,
// inside the screen where the rectangle reaches its edge.
constexpr int RingWidth = 2;
constexpr int OutlineWidth = 2 * RingWidth;
constexpr unsigned long OuterColor = 0x000000;
constexpr unsigned long InnerColor = 0xFFD200;
// How often the pointer is looked at, and how often an unmoved pointer's
// target is looked up again (the window under it may change).
constexpr std::chrono::milliseconds PollInterval{15};
constexpr std::chrono::milliseconds RefreshInterval{300};

struct TDisplayCloser {
  void operator()(Display* display) const {
    if (display) XCloseDisplay(display);
  }
};

// A ring of the given width along the inside of a width x height window.
void ShapeRing(Display* display, Window window, int width, int height, int inset, int ring) {
  int w = width - 2 * inset, h = height - 2 * inset;
  if (w <= 0 || h <= 0) {
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    return;
  }
  auto side = [](int x, int y, int sw, int sh) {
    return XRectangle{short(x), short(y), static_cast<unsigned short>(std::max(sw, 0)),
                      static_cast<unsigned short>(std::max(sh, 0))};
  };
  XRectangle rects[4] = {side(inset, inset, w, ring), side(inset, inset + h - ring, w, ring),
                         side(inset, inset, ring, h), side(inset + w - ring, inset, ring, h)};
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects, 4, ShapeSet, Unsorted);
}

class TOutlineWindows {
 public:
  explicit TOutlineWindows(Display* display) : FDisplay(display) {
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = OuterColor;
    const unsigned long mask = CWOverrideRedirect | CWBackPixel;
    FOuter =
        XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    attributes.background_pixel = InnerColor;
    FInner =
        XCreateWindow(display, FOuter, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    for (Window w : {FOuter, FInner}) {
      XShapeCombineRectangles(display, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
      XStoreName(display, w, "Ostrane outline");
    }
    XMapWindow(display, FInner);
  }
  ~TOutlineWindows() {
    XDestroyWindow(FDisplay, FOuter);
    XSync(FDisplay, False);
  }
  TOutlineWindows(const TOutlineWindows&) = delete;
  TOutlineWindows& operator=(const TOutlineWindows&) = delete;

  void Show(const RECT& rect, int screenWidth, int screenHeight) {
    int left = std::max<int>(rect.left - OutlineWidth, 0), top = std::max<int>(rect.top - OutlineWidth, 0);
    int right = std::min<int>(rect.right + OutlineWidth, screenWidth);
    int bottom = std::min<int>(rect.bottom + OutlineWidth, screenHeight);
    if (right - left <= 2 * OutlineWidth || bottom - top <= 2 * OutlineWidth) return Hide();
    RECT shown{left, top, right, bottom};
    if (FMapped && shown == FShown) return;
    FShown = shown;
    int width = right - left, height = bottom - top;
    XMoveResizeWindow(FDisplay, FOuter, left, top, width, height);
    XResizeWindow(FDisplay, FInner, width, height);
    ShapeRing(FDisplay, FOuter, width, height, 0, OutlineWidth);
    ShapeRing(FDisplay, FInner, width, height, RingWidth, RingWidth);
    XMapRaised(FDisplay, FOuter);
    FMapped = true;
    XFlush(FDisplay);
  }
  void Hide() {
    if (!FMapped) return;
    XUnmapWindow(FDisplay, FOuter);
    FMapped = false;
    XFlush(FDisplay);
  }
  // Keeps the outline above windows raised since.
  void KeepOnTop() {
    if (FMapped) XRaiseWindow(FDisplay, FOuter);
  }

 private:
  Display* FDisplay;
  Window FOuter = 0, FInner = 0;
  bool FMapped = false;
  RECT FShown{};
};

class TPickOutline {
 public:
  TPickOutline() : FThread([this] { Run(); }) {}
  ~TPickOutline() {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    AccessibleLookup().WakeWaiters();
    FThread.join();
  }

 private:
  void Run();
  bool Sleep(std::chrono::milliseconds interval) {
    std::unique_lock lock(FMutex);
    return !FWake.wait_for(lock, interval, [&] { return FStop.load(); });
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

void TPickOutline::Run() {
  std::unique_ptr<Display, TDisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return;
  int eventBase = 0, errorBase = 0;
  // Without shapes the outline would cover what it outlines and take input.
  if (!XShapeQueryExtension(display.get(), &eventBase, &errorBase)) return;
  // In a wlroots or KDE session X11 sees XWayland's windows only; the
  // outline shows what the compositor's backend finds.
  const TDesktopSession session = ChooseDesktopSession(TSessionFacts::FromEnvironment());
  const bool compositor = session == TDesktopSession::dsWlroots || session == TDesktopSession::dsKde;
  auto backend = session == TDesktopSession::dsWlroots ? OpenWlrootsDesktopBackend()
                 : session == TDesktopSession::dsKde   ? OpenKdeDesktopBackend()
                                                       : nullptr;
  if (!backend) backend = OpenX11DesktopBackend();
  if (!backend) return;
  TAccessibleDesktop desktop(std::make_unique<TMonitorDesktop>(std::move(backend)), AccessibleLookup());
  const int screenWidth = DisplayWidth(display.get(), DefaultScreen(display.get()));
  const int screenHeight = DisplayHeight(display.get(), DefaultScreen(display.get()));
  // X11's shaped windows, or the compositor's overlay layer where XWayland
  // would show those windows as opaque blocks.
  std::unique_ptr<TWlrLayerOutline> layer = compositor ? TWlrLayerOutline::Open() : nullptr;
  std::optional<TOutlineWindows> windows;
  if (!layer) windows.emplace(display.get());
  auto show = [&](const RECT& rect) {
    if (layer) return layer->Show(rect);
    windows->Show(rect, screenWidth, screenHeight);
  };
  auto hide = [&] { layer ? layer->Hide() : windows->Hide(); };
  POINT last{-1, -1};
  auto lastLookup = std::chrono::steady_clock::now();
  while (!FStop) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child, &x, &y, &wx, &wy, &mask);
    POINT point{x, y};
    auto now = std::chrono::steady_clock::now();
    if (!(point == last) || now - lastLookup >= RefreshInterval) {
      last = point;
      lastLookup = now;
      HWND target = desktop.WindowFromPoint(point, &FStop);
      RECT rect;
      if (FStop) break;
      if (target && desktop.WindowRect(target, rect))
        show(rect);
      else
        hide();
    }
    if (windows) windows->KeepOnTop();
    if (!Sleep(PollInterval)) break;
  }
}

std::unique_ptr<TPickOutline>& Running() {
  static std::unique_ptr<TPickOutline> running;
  return running;
}

}  // namespace

void BeginPickOutline() {
  // The lookup first: made before the outline's holder, it outlives an
  // outline still running when the program ends.
  AccessibleLookup();
  if (!Running()) Running() = std::make_unique<TPickOutline>();
}

void EndPickOutline() { Running().reset(); }
