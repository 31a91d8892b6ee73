// Whether a capture's rectangle has settled, on X11. The rule:
// - the own top-level is unmapped (its UnmapNotify, seen through the root's
//   substructure events, like every restack below);
// - no viewable window of an application (override-redirect ones stay on
//   top whatever is raised) above the target's top-level overlaps the
//   rectangle;
// - the window the activation focuses has the focus, where the program
//   answers it (it listens to the focus or the pointer's crossing, or the
//   rectangle takes in a frame's decorations), and then the program has
//   had AnswerTime since the start to repaint;
// - every window uncovered there whose program paints it (some other client
//   selects its exposures) and that got an Expose has drawn in its area
//   since: the server paints the background before it sends the Expose,
//   so damage after the Expose is the program's;
// - then the rectangle has had no damage (Damage extension on the root,
//   which reports drawing in every window inside it, and a compositor's
//   painting of the screen, fades included) for QuietInterval.
// When nothing covered the rectangle and no program there answers the
// focus or the pointer, nothing will repaint: settled once the own window
// is gone.

#include "platform/desktop/X11SettleWatch.h"

#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "platform/desktop/X11ErrorTrap.h"

namespace {

using TClock = std::chrono::steady_clock;

// Measured under openbox, without a window manager and under xfwm4 with its
// compositor: a repaint's damage (the server's backgrounds, a manager's
// decorations, a program's answer) comes in one burst well under 1 ms
// long, and the compositor paints the screen in frames 14 to 16 ms apart;
// 20 ms of none outlasts one frame.
constexpr std::chrono::milliseconds QuietInterval{20};
// A program that listens to the focus or to the pointer's crossing answers
// the activation, and the pointer's entry once the capture lets it go, with
// a repaint (a GTK button's hover look came 14 ms after the release, one
// frame of its clock); it is given this long to start one.
constexpr std::chrono::milliseconds AnswerTime{40};
// Toolkits select the focus and the pointer through the input extension,
// which other clients cannot see; a program that paints its window at all
// selects its exposures, and is taken to answer.
constexpr long AnswerMask = ExposureMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
// Windows looked at for programs that repaint what is uncovered.
constexpr size_t MaxWalkedWindows = 256;

struct TXFree {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IntersectsAny(const RECT& r, const std::vector<RECT>& rects) {
  return std::any_of(rects.begin(), rects.end(), [&](const RECT& e) { return Intersects(r, e); });
}

RECT Clip(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// The window's outer rectangle, borders included, in root coordinates
// given the root position of its parent's inside.
RECT OuterRect(const XWindowAttributes& a, int parentX, int parentY) {
  int left = parentX + a.x, top = parentY + a.y;
  return RECT{left, top, left + a.width + 2 * a.border_width, top + a.height + 2 * a.border_width};
}

std::vector<Window> Children(Display* dpy, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return {};
  std::unique_ptr<Window, TXFree> guard(children);
  return std::vector<Window>(children, children + count);
}

class TX11SettleWatch : public TScreenSettling {
 public:
  TX11SettleWatch(Display* dpy, int damageEvent, const TX11SettleWindows& windows, const RECT& area,
                  const RECT& ownMeant);
  ~TX11SettleWatch() override;
  TX11SettleWatch(const TX11SettleWatch&) = delete;
  TX11SettleWatch& operator=(const TX11SettleWatch&) = delete;
  bool Settled() override;

 private:
  struct TTopLevel {
    Window Id;
    RECT Rect;
    bool Viewable, OverrideRedirect;
  };
  // The root's viewable children from the target's up (the own top-level
  // wherever it is), bottom first.
  std::vector<TTopLevel> TopLevels();
  void Evaluate(const std::vector<TTopLevel>& tops);
  std::vector<RECT> Uncovered(const std::vector<TTopLevel>& tops, const RECT& ownMeant);
  void WatchPainters(const std::vector<RECT>& uncovered);
  void Select(Window window, long mask);
  bool HasFocus(Window focus);
  void Handle(const XEvent& event);

  Display* FDpy;
  Window FRoot;
  int FDamageEvent;
  TX11SettleWindows FWindows;
  RECT FArea;
  Damage FDamage = 0;
  std::map<Window, long> FSelected;
  std::map<Window, RECT> FPainters;  // windows whose exposures are watched, their rectangles
  std::map<Window, RECT> FOwed;      // exposed painters that have not drawn since
  bool FOwnShown = false, FCovered = false, FFocused = true, FAnswers = false, FStackChanged = false;
  bool FNothingToRepaint = false;
  std::optional<TClock::time_point> FReadySince;
  TClock::time_point FLastDamage{};
  const TClock::time_point FStart = TClock::now();
};

TX11SettleWatch::TX11SettleWatch(Display* dpy, int damageEvent, const TX11SettleWindows& windows, const RECT& area,
                                 const RECT& ownMeant)
    : FDpy(dpy), FRoot(DefaultRootWindow(dpy)), FDamageEvent(damageEvent), FWindows(windows), FArea(area) {
  TX11ErrorTrap trap(FDpy);
  Select(FRoot, SubstructureNotifyMask);
  FDamage = XDamageCreate(FDpy, FRoot, XDamageReportRawRectangles);
  // The activation and the pointer's entry repaint the rectangle where the
  // program listens to them, or where the rectangle reaches past the
  // focused window (a frame's decorations, which the manager redraws);
  // otherwise the copy need not wait for them.
  if (FWindows.Focus) {
    XWindowAttributes a;
    if (XGetWindowAttributes(FDpy, FWindows.Focus, &a)) {
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(FDpy, FWindows.Focus, FRoot, 0, 0, &x, &y, &child);
      RECT inside{x, y, x + a.width, y + a.height};
      FAnswers = (a.all_event_masks & AnswerMask) || FArea.left < inside.left || FArea.top < inside.top ||
                 FArea.right > inside.right || FArea.bottom > inside.bottom;
    }
    if (FWindows.Pointed && FWindows.Pointed != FWindows.Focus && XGetWindowAttributes(FDpy, FWindows.Pointed, &a))
      FAnswers |= (a.all_event_masks & AnswerMask) != 0;
    Select(FWindows.Focus, FocusChangeMask);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDpy, &focus, &revert);
    FFocused = HasFocus(focus) || !FAnswers;
  }
  std::vector<TTopLevel> tops = TopLevels();
  Evaluate(tops);
  std::vector<RECT> uncovered = Uncovered(tops, ownMeant);
  FNothingToRepaint = uncovered.empty() && !FAnswers;
  if (!uncovered.empty()) WatchPainters(uncovered);
  // What came before the watch (the damage object's first report of the
  // whole root among it) is past.
  XSync(FDpy, False);
  while (XPending(FDpy)) {
    XEvent event;
    XNextEvent(FDpy, &event);
  }
  if (trap.Failed()) FStackChanged = true;
}

TX11SettleWatch::~TX11SettleWatch() {
  TX11ErrorTrap trap(FDpy);
  if (FDamage) XDamageDestroy(FDpy, FDamage);
  for (const auto& [window, mask] : FSelected) XSelectInput(FDpy, window, NoEventMask);
  XSync(FDpy, False);
  while (XPending(FDpy)) {
    XEvent event;
    XNextEvent(FDpy, &event);
  }
}

// Whether the focus is in the window or one of its descendants (a focus
// proxy some toolkits keep).
bool TX11SettleWatch::HasFocus(Window focus) {
  for (int depth = 0; focus && focus != PointerRoot && focus != FRoot && depth < 16; ++depth) {
    if (focus == FWindows.Focus) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(FDpy, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

void TX11SettleWatch::Select(Window window, long mask) {
  long& selected = FSelected[window];
  selected |= mask;
  XSelectInput(FDpy, window, selected);
}

std::vector<TX11SettleWatch::TTopLevel> TX11SettleWatch::TopLevels() {
  std::vector<TTopLevel> tops;
  bool reached = false;
  for (Window child : Children(FDpy, FRoot)) {
    reached |= child == FWindows.Target;
    if (child != FWindows.Own && !(reached && FWindows.Target != FRoot)) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(FDpy, child, &a) || a.c_class != InputOutput) continue;
    tops.push_back({child, OuterRect(a, 0, 0), a.map_state == IsViewable, a.override_redirect != 0});
  }
  return tops;
}

void TX11SettleWatch::Evaluate(const std::vector<TTopLevel>& tops) {
  FOwnShown = false;
  FCovered = false;
  bool above = false;
  for (const TTopLevel& top : tops) {
    if (top.Id == FWindows.Target) above = true;
    if (top.Id == FWindows.Own) {
      FOwnShown = top.Viewable;
    } else if (above && top.Id != FWindows.Target && top.Viewable && !top.OverrideRedirect &&
               Intersects(top.Rect, FArea)) {
      FCovered = true;
    }
  }
}

// Where the rectangle will be uncovered: under the own window (also where
// it is meant to be, as it may be resizing still) and under the windows that the raise puts
// below the target.
std::vector<RECT> TX11SettleWatch::Uncovered(const std::vector<TTopLevel>& tops, const RECT& ownMeant) {
  std::vector<RECT> uncovered;
  bool above = FWindows.Target == FRoot;
  for (const TTopLevel& top : tops) {
    if (top.Id == FWindows.Target) above = true;
    if (!top.Viewable || top.Id == FWindows.Target) continue;
    RECT rect = top.Rect;
    if (top.Id == FWindows.Own) {
      rect = Union(rect, ownMeant);
    } else if (!above || top.OverrideRedirect) {
      continue;
    }
    RECT part = Clip(rect, FArea);
    if (!IsEmpty(part)) uncovered.push_back(part);
  }
  return uncovered;
}

// Selects the exposures of the windows in the uncovered parts whose
// programs repaint them: the target's own windows, or for the whole screen
// every window below the own one.
void TX11SettleWatch::WatchPainters(const std::vector<RECT>& uncovered) {
  struct TVisit {
    Window Id;
    int ParentX, ParentY;
  };
  std::vector<TVisit> queue;
  queue.push_back({FWindows.Target, 0, 0});
  for (size_t next = 0; next < queue.size() && next < MaxWalkedWindows; ++next) {
    const TVisit visit = queue[next];
    XWindowAttributes a;
    if (!XGetWindowAttributes(FDpy, visit.Id, &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    RECT rect = visit.Id == FRoot ? RECT{0, 0, a.width, a.height} : OuterRect(a, visit.ParentX, visit.ParentY);
    if (!IntersectsAny(rect, uncovered)) continue;
    if (a.all_event_masks & ExposureMask) {
      Select(visit.Id, ExposureMask);
      FPainters[visit.Id] = rect;
    }
    int insideX = visit.Id == FRoot ? 0 : rect.left + a.border_width;
    int insideY = visit.Id == FRoot ? 0 : rect.top + a.border_width;
    for (Window child : Children(FDpy, visit.Id)) {
      // The own window is going; the windows above the target are raised past.
      if (visit.Id == FRoot && child == FWindows.Own) break;
      queue.push_back({child, insideX, insideY});
    }
  }
}

void TX11SettleWatch::Handle(const XEvent& event) {
  if (event.type == FDamageEvent + XDamageNotify) {
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    RECT rect{damage.area.x, damage.area.y, damage.area.x + damage.area.width, damage.area.y + damage.area.height};
    if (!Intersects(rect, FArea)) return;
    FLastDamage = TClock::now();
    std::erase_if(FOwed, [&](const auto& owed) { return Intersects(owed.second, rect); });
    return;
  }
  switch (event.type) {
    case Expose:
      if (FPainters.count(event.xexpose.window)) FOwed.emplace(event.xexpose.window, FPainters[event.xexpose.window]);
      break;
    case FocusIn:
      if (FAnswers && event.xfocus.window == FWindows.Focus && event.xfocus.detail != NotifyPointer) FFocused = true;
      break;
    case FocusOut:
      if (FAnswers && event.xfocus.window == FWindows.Focus && event.xfocus.detail != NotifyPointer &&
          event.xfocus.detail != NotifyInferior)
        FFocused = false;
      break;
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case CirculateNotify:
    case DestroyNotify:
    case ReparentNotify:
      FStackChanged = true;
      break;
    default:
      break;
  }
}

bool TX11SettleWatch::Settled() {
  TX11ErrorTrap trap(FDpy);
  bool damaged = false;
  while (XPending(FDpy)) {
    XEvent event;
    XNextEvent(FDpy, &event);
    damaged |= event.type == FDamageEvent + XDamageNotify;
    Handle(event);
  }
  if (damaged) XDamageSubtract(FDpy, FDamage, 0, 0);
  if (FStackChanged) {
    FStackChanged = false;
    Evaluate(TopLevels());
  }
  if (FOwnShown || FCovered || !FFocused || !FOwed.empty()) {
    FReadySince.reset();
    return false;
  }
  if (FNothingToRepaint) return true;
  TClock::time_point now = TClock::now();
  if (FAnswers && now - FStart < AnswerTime) return false;
  if (!FReadySince) FReadySince = now;
  return now - std::max(*FReadySince, FLastDamage) >= QuietInterval;
}

}  // namespace

std::unique_ptr<TScreenSettling> WatchX11Settling(Display* display, const TX11SettleWindows& windows,
                                                  const RECT& area, const RECT& ownMeant) {
  int eventBase = 0, errorBase = 0;
  if (!display || !XDamageQueryExtension(display, &eventBase, &errorBase)) return nullptr;
  int major = 1, minor = 1;
  if (!XDamageQueryVersion(display, &major, &minor)) return nullptr;
  return std::make_unique<TX11SettleWatch>(display, eventBase, windows, area, ownMeant);
}
