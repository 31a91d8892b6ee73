// The window functions on a wlroots compositor. Every call asks the
// compositor's IPC for the tree as it is now, so windows that moved or
// went are seen at once. A window's handle is its container id; its frame
// (the title bar and borders the compositor draws) has the same id with
// FrameBit set; the root keeps its id.

#include "platform/desktop/WlrootsDesktop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop/SwayIpc.h"
#include "platform/desktop/SwayTree.h"
#include "platform/desktop/WlrPointerProbe.h"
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
// How long the pointer's probe waits to hear where the pointer is.
constexpr std::chrono::milliseconds PointerProbeBudget{300};
// The pointer's image is looked for this far around its hotspot (layout
// pixels), which holds the themes' cursors up to 64 pixels at any hotspot.
constexpr LONG PointerReach = 64;

void Blacken(uint8_t* bgrx, int width, int height, ptrdiff_t stride) {
  if (width <= 0) return;
  for (int row = 0; row < height; ++row) std::memset(bgrx + row * stride, 0, size_t(width) * 4);
}

// What the screen shows in a layout rectangle, in device pixels at the
// largest scale of the outputs under it, read when asked for; black
// outside the rectangle.
class TWlrSurface : public TDeviceSurface {
 public:
  TWlrSurface(TWlrScreencopy& screencopy, RECT rect)
      : FScreencopy(screencopy),
        FRect(rect),
        FScale(screencopy.ImageScale(rect)),
        FSize(TWlrScreencopy::ImageSize(rect, FScale)) {}
  int Width() const override { return FSize.cx; }
  int Height() const override { return FSize.cy; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override {
    if (width <= 0 || height <= 0) return;
    if (x == 0 && y == 0 && width == Width() && height == Height()) {
      FScreencopy.Read(FRect, FScale, bgrx, stride);
      return;
    }
    // A part's edges need not fall on layout pixels: the whole is read.
    Blacken(bgrx, width, height, stride);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + width, Width()), bottom = std::min(y + height, Height());
    if (right <= left || bottom <= top) return;
    std::vector<uint8_t> whole(size_t(Width()) * Height() * 4);
    FScreencopy.Read(FRect, FScale, whole.data(), ptrdiff_t(Width()) * 4);
    for (int row = top; row < bottom; ++row)
      std::memcpy(bgrx + ptrdiff_t(row - y) * stride + (left - x) * 4,
                  whole.data() + (size_t(row) * Width() + left) * 4, size_t(right - left) * 4);
  }

 private:
  TWlrScreencopy& FScreencopy;
  RECT FRect;
  double FScale;
  SIZE FSize;
};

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
  SIZE PixelSize(const RECT& rect) override { return TWlrScreencopy::ImageSize(rect, FScreencopy->ImageScale(rect)); }
  std::vector<TMonitorInfo> Monitors() override;
  bool ResizeInPlace(HWND window, const std::function<void()>& resize) override;
  bool SizeHeld(HWND window) override;
  std::optional<POINT> PointerPosition() override { return ProbeWlrPointer(PointerProbeBudget); }
  std::optional<TPointerImage> PointerImage() override;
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
    return std::make_unique<TWlrSurface>(*FScreencopy, rect);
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

// A tiled window has its tile's size; sway also tells XWayland it is
// maximized, which it does not give up when asked.
bool TWlrootsDesktop::SizeHeld(HWND window) {
  TSwayLayout layout = Layout();
  const TSwayView* view = ViewOf(layout, window);
  return view && !view->Floating;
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

// The compositor shows no client the pointer's image, but draws it into a
// copy when asked: the copies with and without it give it, in the device
// pixels of the place. Where the compositor draws the pointer into every
// copy (a software cursor) they do not differ, and the image has it already.
std::optional<TPointerImage> TWlrootsDesktop::PointerImage() {
  auto at = PointerPosition();
  if (!at) return std::nullopt;
  const RECT around{at->x - PointerReach, at->y - PointerReach, at->x + PointerReach, at->y + PointerReach};
  const double scale = FScreencopy->ImageScale(around);
  const SIZE size = TWlrScreencopy::ImageSize(around, scale);
  std::vector<uint32_t> plain(size_t(size.cx) * size.cy), drawn(plain.size());
  const ptrdiff_t stride = ptrdiff_t(size.cx) * 4;
  if (!FScreencopy->Read(around, scale, reinterpret_cast<uint8_t*>(drawn.data()), stride, true) ||
      !FScreencopy->Read(around, scale, reinterpret_cast<uint8_t*>(plain.data()), stride, false))
    return std::nullopt;
  const SIZE hotspot = TWlrScreencopy::ImageSize(RECT{around.left, around.top, at->x, at->y}, scale);
  auto image = PointerBetweenCopies(drawn.data(), plain.data(), size.cx, size.cy, POINT{hotspot.cx, hotspot.cy});
  if (image) image->Position = *at;
  return image;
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
