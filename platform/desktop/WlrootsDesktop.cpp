// The window functions on a wlroots compositor. Every call asks the
// compositor's IPC for the tree as it is now, so windows that moved or
// went are seen at once. A window's handle is its container id; its frame
// (the title bar and borders the compositor draws) has the same id with
// FrameBit set; the root keeps its id.

#include "platform/desktop/WlrootsDesktop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/desktop/AreaSurface.h"
#include "platform/desktop/SwayIpc.h"
#include "platform/desktop/SwayTree.h"
#include "platform/desktop/WlrScreencopy.h"

namespace {

// Container ids are 32 bits; the accessible controls' handles use bit 31.
constexpr uint64_t FrameBit = uint64_t(1) << 40;
// How long after a resize of our own the window is kept in its place, and
// how often it is looked at meanwhile.
constexpr std::chrono::milliseconds KeepPlaceFor{400};
constexpr std::chrono::milliseconds KeepPlacePoll{10};
constexpr std::chrono::milliseconds OwnWindowWait{500};
constexpr std::chrono::milliseconds TransactionWait{250};

class TWlrootsDesktop : public TDesktopBackend {
 public:
  TWlrootsDesktop(TSwayIpc ipc, std::unique_ptr<TWlrScreencopy> screencopy, uint64_t rootId)
      : FIpc(std::move(ipc)), FScreencopy(std::move(screencopy)), FRootId(rootId) {}

  HWND WindowFromPoint(POINT point) override;
  HWND DesktopWindow() override { return HWND(FRootId); }
  bool WindowRect(HWND window, RECT& rect) override;
  bool Activate(HWND window) override { return Focus(window); }
  // Focusing a floating window raises it; tiled ones do not overlap.
  bool Raise(HWND window) override { return Focus(window); }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override;
  bool WindowExists(HWND window) override {
    RECT rect;
    return WindowRect(window, rect);
  }
  std::vector<HWND> TopLevelWindows() override;
  std::string WindowText(HWND window) override;
  HWND ActiveWindow() override;
  HWND FrameWindow(HWND window) override;
  HWND TopLevelWindow(HWND window) override;
  std::optional<TAccessibleWindow> AccessibleWindow(HWND window) override;
  std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT& rect) override;
  std::vector<TMonitorInfo> Monitors() override;
  bool ResizeInPlace(HWND window, const std::function<void()>& resize) override;
  ~TWlrootsDesktop() override {
    if (FKeeper.joinable()) FKeeper.join();
  }

 private:
  TSwayLayout Layout() {
    auto tree = FIpc.Tree();
    return tree ? TSwayLayout::FromTree(*tree) : TSwayLayout();
  }
  static const TSwayView* ViewOf(const TSwayLayout& layout, HWND window) {
    return layout.View(window.Value & ~FrameBit);
  }
  bool Focus(HWND window);
  std::unique_ptr<TDeviceSurface> Surface(const RECT& rect) {
    TWlrScreencopy& screencopy = *FScreencopy;
    return std::make_unique<TAreaSurface>(
        rect, [&screencopy](const RECT& area, uint8_t* bgrx, ptrdiff_t stride) { screencopy.Read(area, bgrx, stride); });
  }
  static void KeepPlace(TSwayIpc ipc, uint64_t id, RECT frame, std::optional<RECT> size);

  TSwayIpc FIpc;
  std::unique_ptr<TWlrScreencopy> FScreencopy;
  uint64_t FRootId;
  std::thread FKeeper;
  // XWayland's id of our own form, once it has shrunk for a drag.
  uint64_t FOwnWindow = 0;
  // Our form's frame before it shrank, until it grows again.
  std::optional<RECT> FSizeBeforeShrink;
};

HWND TWlrootsDesktop::WindowFromPoint(POINT point) {
  TSwayLayout layout = Layout();
  for (const TSwayView& view : layout.Views) {
    if (RectHolds(view.Client, point)) return HWND(view.Id);
    if (RectHolds(view.Frame, point)) return HWND(view.Id | FrameBit);
  }
  return HWND(FRootId);
}

bool TWlrootsDesktop::WindowRect(HWND window, RECT& rect) {
  TSwayLayout layout = Layout();
  if (window.Value == FRootId && layout.RootId == FRootId) {
    rect = layout.Root;
    return true;
  }
  if (const TSwayView* view = ViewOf(layout, window)) {
    rect = window.Value & FrameBit ? view->Frame : view->Client;
    return true;
  }
  return false;
}

// sway centres a floating window again whenever it resizes itself, and
// gives the pointer's positions during a press relative to where the window
// was at the press; put back, the window and those positions agree again.
// The resize reaches sway only once our event loop has run, so a thread
// of its own waits for it.
bool TWlrootsDesktop::ResizeInPlace(HWND window, const std::function<void()>& resize) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  resize();
  if (view && view->XWindow) FOwnWindow = view->XWindow;
  if (!view || !view->Floating) return false;
  if (FKeeper.joinable()) FKeeper.join();
  // The resize after a shrink brings the form back to its size before it,
  // which sway may not give it again by itself.
  std::optional<RECT> size = std::exchange(FSizeBeforeShrink, std::nullopt);
  if (!size) FSizeBeforeShrink = view->Frame;
  FKeeper = std::thread(KeepPlace, FIpc, view->Id, view->Frame, size);
  return true;
}

void TWlrootsDesktop::KeepPlace(TSwayIpc ipc, uint64_t id, RECT frame, std::optional<RECT> size) {
  const auto end = std::chrono::steady_clock::now() + KeepPlaceFor;
  while (std::chrono::steady_clock::now() < end) {
    auto tree = ipc.Tree();
    if (!tree) return;
    TSwayLayout layout = TSwayLayout::FromTree(*tree);
    const TSwayView* view = layout.View(id);
    if (!view) return;
    const RECT& now = view->Frame;
    if (size && (now.right - now.left != size->right - size->left || now.bottom - now.top != size->bottom - size->top))
      ipc.Command("[con_id=" + std::to_string(id) + "] resize set width " + std::to_string(size->right - size->left) +
                  " px height " + std::to_string(size->bottom - size->top) + " px");
    if (view->Frame.left != frame.left || view->Frame.top != frame.top)
      ipc.Command("[con_id=" + std::to_string(id) + "] move absolute position " + std::to_string(frame.left) + " " +
                  std::to_string(frame.top));
    std::this_thread::sleep_for(KeepPlacePoll);
  }
}

// Our form hides for the copy just before the target is activated; sway
// may show it a moment longer than an X server would, so the activation
// waits for it to go.
bool TWlrootsDesktop::Focus(HWND window) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  const bool ours = view && FOwnWindow != 0 && view->XWindow == FOwnWindow;
  const auto end = std::chrono::steady_clock::now() + OwnWindowWait;
  if (!ours && FOwnWindow != 0) {
    while (layout.View(FOwnWindow) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(KeepPlacePoll);
      layout = Layout();
    }
    // The tree shows what sway will show once its clients have drawn their
    // new sizes; until then (its transaction's time-out at most) the screen
    // may still show the form.
    std::this_thread::sleep_for(TransactionWait);
  }
  view = ViewOf(layout, window);
  return view && FIpc.Command("[con_id=" + std::to_string(view->Id) + "] focus");
}

std::unique_ptr<TDeviceSurface> TWlrootsDesktop::WindowSurface(HWND window) {
  RECT rect;
  if (!WindowRect(window, rect)) return nullptr;
  return Surface(rect);
}

std::unique_ptr<TDeviceSurface> TWlrootsDesktop::ScreenSurface(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
  return Surface(rect);
}

std::vector<HWND> TWlrootsDesktop::TopLevelWindows() {
  std::vector<HWND> windows;
  for (const TSwayView& view : Layout().Views) windows.push_back(HWND(view.Id));
  return windows;
}

std::string TWlrootsDesktop::WindowText(HWND window) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  return view ? view->Title.substr(0, view->Title.find('\0')) : std::string();
}

HWND TWlrootsDesktop::ActiveWindow() {
  for (const TSwayView& view : Layout().Views)
    if (view.Focused) return HWND(view.Id);
  return HWND();
}

HWND TWlrootsDesktop::FrameWindow(HWND window) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  return view ? HWND(view->Id | FrameBit) : HWND();
}

HWND TWlrootsDesktop::TopLevelWindow(HWND window) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  return view ? HWND(view->Id) : HWND();
}

std::vector<TMonitorInfo> TWlrootsDesktop::Monitors() {
  std::vector<TMonitorInfo> monitors;
  for (const TSwayOutput& output : Layout().Outputs) monitors.push_back({HWND(output.Id), output.Name, output.Rect});
  return monitors;
}

std::optional<TAccessibleWindow> TWlrootsDesktop::AccessibleWindow(HWND window) {
  if (window.Value & FrameBit) return std::nullopt;
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  if (!view) return std::nullopt;
  TAccessibleWindow top;
  top.ProcessId = view->ProcessId;
  top.ClientRect = view->Client;
  top.FrameRect = view->Frame;
  return top;
}

}  // namespace

std::unique_ptr<TDesktopBackend> OpenWlrootsDesktopBackend() {
  auto ipc = TSwayIpc::FromEnvironment();
  if (!ipc) return nullptr;
  auto tree = ipc->Tree();
  if (!tree) return nullptr;
  auto screencopy = TWlrScreencopy::Open();
  if (!screencopy) return nullptr;
  uint64_t rootId = static_cast<uint64_t>((*tree)["id"].Integer());
  return std::make_unique<TWlrootsDesktop>(std::move(*ipc), std::move(screencopy), rootId);
}
