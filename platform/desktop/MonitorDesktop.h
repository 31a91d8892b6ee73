#pragma once
// A desktop backend that gives the monitors handles of their own: with more
// than one monitor, WindowFromPoint on the empty desktop returns the
// monitor under the point, so a capture there takes that monitor and no
// part of the screen outside it. Every other window stays the wrapped
// backend's.

#include <memory>

#include "platform/desktop/DesktopBackend.h"

class TMonitorDesktop : public TDesktopBackend {
 public:
  explicit TMonitorDesktop(std::unique_ptr<TDesktopBackend> inner) : FInner(std::move(inner)) {}

  HWND WindowFromPoint(POINT point) override;
  HWND DesktopWindow() override { return FInner->DesktopWindow(); }
  bool WindowRect(HWND window, RECT& rect) override;
  bool Activate(HWND window) override { return !IsMonitorHandle(window) && FInner->Activate(window); }
  bool Raise(HWND window) override { return !IsMonitorHandle(window) && FInner->Raise(window); }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override;
  bool WindowExists(HWND window) override;
  std::vector<HWND> TopLevelWindows() override { return FInner->TopLevelWindows(); }
  std::vector<HWND> ChildWindows(HWND parent) override;
  std::string WindowText(HWND window) override;
  HWND ActiveWindow() override { return FInner->ActiveWindow(); }
  HWND FrameWindow(HWND window) override { return IsMonitorHandle(window) ? HWND() : FInner->FrameWindow(window); }
  HWND TopLevelWindow(HWND window) override {
    return IsMonitorHandle(window) ? HWND() : FInner->TopLevelWindow(window);
  }
  std::optional<TAccessibleWindow> AccessibleWindow(HWND window) override;
  std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT& rect) override { return FInner->ScreenSurface(rect); }
  SIZE PixelSize(const RECT& rect) override { return FInner->PixelSize(rect); }
  std::vector<TAccessibleControl> AccessibleControls(HWND window) override;
  bool ResizeInPlace(HWND window, const std::function<void()>& resize) override {
    return FInner->ResizeInPlace(window, resize);
  }
  bool SizeHeld(HWND window) override { return FInner->SizeHeld(window); }
  bool PublishesNoControls(HWND window) override {
    return !IsMonitorHandle(window) && FInner->PublishesNoControls(window);
  }
  std::optional<TPointerImage> PointerImage() override { return FInner->PointerImage(); }
  // A monitor is a part of the desktop window.
  std::unique_ptr<TScreenSettling> WatchSettling(HWND target, const RECT& area, HWND own,
                                                 const RECT& ownClient) override {
    return FInner->WatchSettling(IsMonitorHandle(target) ? FInner->DesktopWindow() : target, area, own, ownClient);
  }
  std::optional<POINT> PointerPosition() override { return FInner->PointerPosition(); }
  std::vector<TMonitorInfo> Monitors() override;

  // Whether the handle stands for a monitor.
  static bool IsMonitorHandle(HWND window);

 private:
  std::optional<TMonitorInfo> Monitor(HWND handle);

  std::unique_ptr<TDesktopBackend> FInner;
};
