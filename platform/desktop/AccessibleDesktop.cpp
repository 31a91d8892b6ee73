#include "platform/desktop/AccessibleDesktop.h"

#include <algorithm>

namespace {

// X's window ids leave their top three bits clear; handles of controls set
// the highest, so they still print as eight hexadecimal digits.
constexpr uint64_t ControlHandleBit = uint64_t(1) << 31;
constexpr uint64_t MaxSerial = ControlHandleBit - 1;
// Handles of this many recent look-ups stay valid; older ones fail as a
// destroyed window would.
constexpr size_t KeptControls = 4096;

}  // namespace

std::optional<RECT> ClipReportedRect(const RECT& reported, const RECT& topLevel, const POINT* point) {
  RECT r{std::max(reported.left, topLevel.left), std::max(reported.top, topLevel.top),
         std::min(reported.right, topLevel.right), std::min(reported.bottom, topLevel.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  if (point && (point->x < r.left || point->y < r.top || point->x >= r.right || point->y >= r.bottom))
    return std::nullopt;
  return r;
}

TAccessibleDesktop::TAccessibleDesktop(std::unique_ptr<TDesktopBackend> inner, TAccessibleLookup& lookup)
    : FInner(std::move(inner)), FLookup(lookup) {}

bool TAccessibleDesktop::IsControlHandle(HWND window) { return (window.Value >> 31) == 1; }

HWND TAccessibleDesktop::WindowFromPoint(POINT point) { return WindowFromPoint(point, nullptr); }

HWND TAccessibleDesktop::WindowFromPoint(POINT point, const std::atomic<bool>* cancel) {
  HWND window = FInner->WindowFromPoint(point);
  if (!window) return window;
  auto top = FInner->AccessibleWindow(window);
  if (!top) return ControlInChild(window, point, cancel);
  auto reported = FLookup.ControlAt(*top, point, LookupBudget, cancel);
  if (!reported) return window;
  auto rect = ClipReportedRect(*reported, top->ClientRect, &point);
  if (!rect) return window;
  return Register(window, *rect, top->ClientRect);
}

// A native child window inside a top-level wins as it is, unless its
// program reports a control there that lies wholly inside it: a browser
// draws its page's controls in a child window of its own.
HWND TAccessibleDesktop::ControlInChild(HWND child, POINT point, const std::atomic<bool>* cancel) {
  HWND client = FInner->TopLevelWindow(child);
  if (!client || client == child) return child;
  auto top = FInner->AccessibleWindow(client);
  RECT childRect;
  if (!top || !FInner->WindowRect(child, childRect)) return child;
  if (ClipReportedRect(childRect, top->ClientRect, nullptr) != std::optional(childRect)) return child;
  auto reported = FLookup.ControlAt(*top, point, LookupBudget, cancel);
  if (!reported || ClipReportedRect(*reported, childRect, &point) != reported) return child;
  return Register(client, *reported, top->ClientRect);
}

HWND TAccessibleDesktop::Register(HWND client, const RECT& screenRect, const RECT& clientRect) {
  if (FControls.size() >= KeptControls) FControls.pop_front();
  HWND handle(ControlHandleBit | FNextSerial);
  FNextSerial = FNextSerial == MaxSerial ? 1 : FNextSerial + 1;
  FControls.push_back({handle, client,
                       RECT{screenRect.left - clientRect.left, screenRect.top - clientRect.top,
                            screenRect.right - clientRect.left, screenRect.bottom - clientRect.top}});
  return handle;
}

const TAccessibleDesktop::TControlEntry* TAccessibleDesktop::Find(HWND handle) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (it->Handle == handle) return &*it;
  return nullptr;
}

HWND TAccessibleDesktop::TopLevelOf(HWND window) const {
  if (!IsControlHandle(window)) return window;
  const TControlEntry* entry = Find(window);
  return entry ? entry->Client : HWND();
}

bool TAccessibleDesktop::WindowRect(HWND window, RECT& rect) {
  if (!IsControlHandle(window)) return FInner->WindowRect(window, rect);
  const TControlEntry* entry = Find(window);
  RECT client;
  if (!entry || !FInner->WindowRect(entry->Client, client)) return false;
  RECT moved{client.left + entry->Offset.left, client.top + entry->Offset.top, client.left + entry->Offset.right,
             client.top + entry->Offset.bottom};
  auto clipped = ClipReportedRect(moved, client, nullptr);
  if (!clipped) return false;
  rect = *clipped;
  return true;
}

std::unique_ptr<TDeviceSurface> TAccessibleDesktop::WindowSurface(HWND window) {
  if (!IsControlHandle(window)) return FInner->WindowSurface(window);
  RECT rect;
  if (!WindowRect(window, rect)) return nullptr;
  return FInner->ScreenSurface(rect);
}

bool TAccessibleDesktop::WindowExists(HWND window) {
  HWND top = TopLevelOf(window);
  return top && FInner->WindowExists(top);
}

std::vector<HWND> TAccessibleDesktop::ChildWindows(HWND parent) {
  if (IsControlHandle(parent)) return {};
  return FInner->ChildWindows(parent);
}

std::string TAccessibleDesktop::WindowText(HWND window) {
  if (IsControlHandle(window)) return {};
  return FInner->WindowText(window);
}

std::optional<TAccessibleWindow> TAccessibleDesktop::AccessibleWindow(HWND window) {
  return FInner->AccessibleWindow(TopLevelOf(window));
}

std::vector<TAccessibleControl> TAccessibleDesktop::AccessibleControls(HWND window) {
  HWND client = TopLevelWindow(window);
  auto top = FInner->AccessibleWindow(client);
  if (!top) return {};
  std::vector<TAccessibleControl> controls;
  for (auto& component : FLookup.Components(*top, ListBudget)) {
    auto rect = ClipReportedRect(component.Rect, top->ClientRect, nullptr);
    if (!rect) continue;
    TAccessibleControl control;
    static_cast<TAccessibleComponent&>(control) = std::move(component);
    control.Rect = *rect;
    control.Handle = Register(client, *rect, top->ClientRect);
    controls.push_back(std::move(control));
  }
  return controls;
}

bool TAccessibleDesktop::PublishesNoControls(HWND window) {
  auto top = FInner->AccessibleWindow(TopLevelWindow(window));
  return top && FLookup.PublishesNothing(*top, ListBudget);
}
