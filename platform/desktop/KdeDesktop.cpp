// The window functions on KWin. Every call asks KWin for its windows as
// they are now. A window's handle is a number made from KWin's id, the
// same in every process, so that the ids list shows can be given to
// capture; its frame (with the title bar KWin draws) has the same number
// with FrameBit set; the screen is RootId. Coordinates are KWin's logical
// ones, as XWayland gives them to our window; surfaces are in device
// pixels at the largest scale of the outputs they overlap (KWin's own
// choice for an area), so that a laptop at 2 beside a monitor at 1 gives
// each its own size and an area across both loses no detail.

#include "platform/desktop/KdeDesktop.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/desktop/AreaSurface.h"
#include "platform/desktop/DBusClient.h"
#include "platform/desktop/KWinScreenShot.h"
#include "platform/desktop/KWinWindows.h"
#include "platform/desktop/SwayTree.h"
#include "platform/desktop/WaylandConnection.h"
#include "platform/desktop/WaylandOutputs.h"
#include "platform/desktop/WlrPointerProbe.h"
#include "platform/desktop/X11Desktop.h"

namespace {

// Handles stay below bit 30 (monitors) and bit 31 (accessible controls).
constexpr uint64_t RootId = 1;
constexpr uint64_t FrameBit = uint64_t(1) << 29;

// FNV-1a, folded into the bits below FrameBit, away from 0 and RootId.
uint64_t HandleOf(const std::string& id) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : id) hash = (hash ^ c) * 1099511628211ull;
  uint64_t handle = (hash ^ (hash >> 29) ^ (hash >> 58)) & (FrameBit - 1);
  return handle > RootId ? handle : handle + 2;
}
constexpr int BusWait = 1000;
constexpr std::chrono::milliseconds PointerProbeBudget{300};

class TKdeDesktop : public TDesktopBackend {
 public:
  TKdeDesktop(std::shared_ptr<TDBusConnection> bus, std::unique_ptr<TKWinWindows> windows, double scale,
              std::vector<TWlrScreencopy::TOutput> outputs, std::unique_ptr<TDesktopBackend> xwayland)
      : FBus(std::move(bus)),
        FShots(FBus),
        FWindows(std::move(windows)),
        FScale(scale),
        FOutputs(std::move(outputs)),
        FXWayland(std::move(xwayland)) {}

  HWND WindowFromPoint(POINT point) override;
  HWND DesktopWindow() override { return HWND(RootId); }
  bool WindowRect(HWND window, RECT& rect) override;
  bool Activate(HWND window) override;
  bool Raise(HWND window) override { return Activate(window); }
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
  // KWin tells no client where the pointer is; it offers the layer shell,
  // so the probe of wlroots compositors finds it.
  std::optional<POINT> PointerPosition() override { return ProbeWlrPointer(PointerProbeBudget); }
  SIZE PixelSize(const RECT& rect) override {
    const RECT device = ToDevice(rect, ScaleOf(rect));
    return SIZE{device.right - device.left, device.bottom - device.top};
  }
  // KWin keeps a window that resizes itself where it is, and keeps our
  // shrunk form larger than it asked for, so it is always grown back.
  bool ResizeInPlace(HWND, const std::function<void()>& resize) override {
    resize();
    return true;
  }

 private:
  TKWinLayout Layout();
  static HWND Handle(const TKWinWindow& window) { return HWND(HandleOf(window.Id)); }
  // By our handle, or by XWayland's window id (our own form's handle).
  static const TKWinWindow* WindowOf(const TKWinLayout& layout, HWND window) {
    for (const TKWinWindow& shown : layout.Windows)
      if (HandleOf(shown.Id) == (window.Value & ~FrameBit) || (shown.XWindow && shown.XWindow == window.Value))
        return &shown;
    return nullptr;
  }
  // Without outputs (a compositor that did not say), the scale KWin gave
  // at the start.
  double ScaleOf(const RECT& rect) const {
    return FOutputs.empty() ? FScale : TWlrScreencopy::ScaleOver(FOutputs, rect);
  }
  static RECT ToDevice(const RECT& r, double scale) {
    auto at = [&](LONG v) { return LONG(std::lround(v * scale)); };
    return RECT{at(r.left), at(r.top), at(r.right), at(r.bottom)};
  }
  void Read(const RECT& area, double scale, uint8_t* bgrx, ptrdiff_t stride);

  std::shared_ptr<TDBusConnection> FBus;
  TKWinScreenShot FShots;
  std::unique_ptr<TKWinWindows> FWindows;
  double FScale;
  // The outputs as they were at the start.
  std::vector<TWlrScreencopy::TOutput> FOutputs;
  // XWayland's windows, whose content KWin's scripts do not tell apart
  // from the frame around it; X11 does.
  std::unique_ptr<TDesktopBackend> FXWayland;
  // The whole screen, as KWin last said.
  RECT FScreen{};
};

std::vector<TMonitorInfo> TKdeDesktop::Monitors() {
  std::vector<TMonitorInfo> monitors;
  for (const TWlrScreencopy::TOutput& output : FOutputs) monitors.push_back({HWND(), output.Name, output.Rect});
  return monitors;
}

TKWinLayout TKdeDesktop::Layout() {
  auto layout = FWindows->Layout();
  if (!layout) return TKWinLayout();
  FScreen = layout->Screen;
  for (TKWinWindow& window : layout->Windows) {
    RECT client;
    if (window.XWindow && FXWayland && FXWayland->WindowRect(HWND(window.XWindow), client)) window.Client = client;
  }
  return std::move(*layout);
}

HWND TKdeDesktop::WindowFromPoint(POINT point) {
  TKWinLayout layout = Layout();
  for (const TKWinWindow& window : layout.Windows) {
    if (RectHolds(window.Client, point)) return Handle(window);
    if (RectHolds(window.Frame, point)) return HWND(Handle(window).Value | FrameBit);
  }
  return HWND(RootId);
}

bool TKdeDesktop::WindowRect(HWND window, RECT& rect) {
  TKWinLayout layout = Layout();
  if (window.Value == RootId) {
    rect = layout.Screen;
    return rect.right > rect.left;
  }
  const TKWinWindow* found = WindowOf(layout, window);
  if (!found) return false;
  rect = window.Value & FrameBit ? found->Frame : found->Client;
  return true;
}

// The window runner's first action on a window activates it, which raises
// it too.
bool TKdeDesktop::Activate(HWND window) {
  TKWinLayout layout = Layout();
  const TKWinWindow* found = WindowOf(layout, window);
  if (!found) return false;
  TDBusCall call{"org.kde.KWin", "/WindowsRunner", "org.kde.krunner1", "Run", {}};
  call.Arguments.String("0_" + found->Id).String("");
  return FBus->Call(call, BusWait).Ok;
}

// Reads an area in device pixels at the scale: the logical rectangle that
// holds it, and where the area starts in that one's device pixels.
void TKdeDesktop::Read(const RECT& area, double scale, uint8_t* bgrx, ptrdiff_t stride) {
  const RECT tight{LONG(std::floor(area.left / scale)), LONG(std::floor(area.top / scale)),
                   LONG(std::ceil(area.right / scale)), LONG(std::ceil(area.bottom / scale))};
  RECT logical = tight;
  // At a fractional scale KWin renders a part of the screen on a grid of
  // its own, its pixels a shade off the screen's: the outputs under the
  // area are read whole (the screen when the compositor named none).
  if (scale != std::floor(scale)) {
    RECT whole = FOutputs.empty() ? FScreen : RECT{};
    for (const TWlrScreencopy::TOutput& output : FOutputs) {
      const RECT& o = output.Rect;
      if (!(tight.left < o.right && o.left < tight.right && tight.top < o.bottom && o.top < tight.bottom)) continue;
      whole = whole.right > whole.left ? RECT{std::min(whole.left, o.left), std::min(whole.top, o.top),
                                              std::max(whole.right, o.right), std::max(whole.bottom, o.bottom)}
                                       : o;
    }
    // Outputs beside the area that its bounding box takes in may be at
    // another scale.
    if (whole.right > whole.left && ScaleOf(whole) == scale) logical = whole;
  }
  TKWinScreenShot::TImage image;
  if (FShots.CaptureArea(logical, image) != TKWinScreenShot::TOutcome::koDone) return;
  // The outputs' scales come from their modes, KWin's from its settings:
  // the same but for the rounding of a mode's width.
  if (std::abs(image.Format.Scale - scale) > 0.01) return;
  const RECT device = ToDevice(logical, scale);
  const int dx = area.left - device.left, dy = area.top - device.top;
  const int width = std::min<int>(area.right - area.left, image.Format.Width - dx);
  const int height = std::min<int>(area.bottom - area.top, image.Format.Height - dy);
  if (dx < 0 || dy < 0 || width <= 0) return;
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = image.Pixels.data() + size_t(row + dy) * image.Format.Stride + size_t(dx) * 4;
    uint8_t* to = bgrx + row * stride;
    for (int x = 0; x < width; ++x) {
      std::memcpy(to + x * 4, from + x * 4, 3);
      to[x * 4 + 3] = 0;
    }
  }
}

std::unique_ptr<TDeviceSurface> TKdeDesktop::ScreenSurface(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
  const double scale = ScaleOf(rect);
  return std::make_unique<TAreaSurface>(
      ToDevice(rect, scale),
      [this, scale](const RECT& area, uint8_t* bgrx, ptrdiff_t stride) { Read(area, scale, bgrx, stride); });
}

std::unique_ptr<TDeviceSurface> TKdeDesktop::WindowSurface(HWND window) {
  RECT rect;
  if (!WindowRect(window, rect)) return nullptr;
  return ScreenSurface(rect);
}

std::vector<HWND> TKdeDesktop::TopLevelWindows() {
  std::vector<HWND> windows;
  for (const TKWinWindow& window : Layout().Windows) windows.push_back(Handle(window));
  return windows;
}

std::string TKdeDesktop::WindowText(HWND window) {
  if (window.Value == RootId) return {};
  TKWinLayout layout = Layout();
  const TKWinWindow* found = WindowOf(layout, window);
  return found ? found->Caption : std::string();
}

HWND TKdeDesktop::ActiveWindow() {
  for (const TKWinWindow& window : Layout().Windows)
    if (window.Active) return Handle(window);
  return HWND();
}

HWND TKdeDesktop::FrameWindow(HWND window) {
  TKWinLayout layout = Layout();
  const TKWinWindow* found = WindowOf(layout, window);
  return found ? HWND(Handle(*found).Value | FrameBit) : HWND();
}

HWND TKdeDesktop::TopLevelWindow(HWND window) {
  TKWinLayout layout = Layout();
  const TKWinWindow* found = WindowOf(layout, window);
  return found ? Handle(*found) : HWND();
}

std::optional<TAccessibleWindow> TKdeDesktop::AccessibleWindow(HWND window) {
  if (window.Value & FrameBit) return std::nullopt;
  TKWinLayout layout = Layout();
  const TKWinWindow* found = WindowOf(layout, window);
  if (!found) return std::nullopt;
  TAccessibleWindow top;
  top.ProcessId = found->ProcessId;
  top.ClientRect = found->Client;
  top.FrameRect = found->Frame;
  return top;
}

}  // namespace

std::unique_ptr<TDesktopBackend> OpenKdeDesktopBackend(std::optional<std::vector<TWlrScreencopy::TOutput>> outputs) {
  std::shared_ptr<TDBusConnection> bus = TDBusConnection::OpenSession(BusWait);
  if (!bus || !bus->PassesFds()) return nullptr;
  // A corner of the screen says whether KWin allows us its pixels, and at
  // which scale.
  TKWinScreenShot::TImage corner;
  switch (TKWinScreenShot(bus).CaptureArea(RECT{0, 0, 1, 1}, corner)) {
    case TKWinScreenShot::TOutcome::koRefused:
      std::fprintf(stderr,
                   "KWin allows its screenshots only to programs whose installed desktop entry names them "
                   "(see the README): windows other than XWayland's are not seen.\n");
      return nullptr;
    case TKWinScreenShot::TOutcome::koFailed:
      std::fprintf(stderr, "KWin gave no screenshot: windows other than XWayland's are not seen.\n");
      return nullptr;
    case TKWinScreenShot::TOutcome::koDone:
      break;
  }
  auto windows = TKWinWindows::Open(bus);
  if (!windows || !windows->Layout()) return nullptr;
  if (!outputs) {
    outputs.emplace();
    if (auto wayland = TWaylandConnection::Open()) {
      TWaylandOutputs list(*wayland);
      for (const TWaylandOutput& output : list.List()) outputs->push_back({output.Name, output.Rect, output.Scale});
    }
  }
  return std::make_unique<TKdeDesktop>(bus, std::move(windows), corner.Format.Scale, std::move(*outputs),
                                       OpenX11DesktopBackend());
}
