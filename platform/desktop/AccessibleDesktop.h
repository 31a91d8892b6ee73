#pragma once
// A desktop backend that makes the accessible controls of other programs
// child windows: over a top-level's own window, WindowFromPoint asks the
// accessibility bus for the control a user means there and returns a
// handle that stands for it. Native child windows, frames and the desktop
// stay the wrapped backend's. Used from one thread; the lookup may be
// shared.

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/DesktopBackend.h"

class TAccessibleDesktop : public TDesktopBackend {
 public:
  // A look-up takes at most this long; then the window is taken.
  static constexpr std::chrono::milliseconds LookupBudget{150};
  // Listing a top-level's components takes at most this long.
  static constexpr std::chrono::milliseconds ListBudget{1000};

  TAccessibleDesktop(std::unique_ptr<TDesktopBackend> inner, TAccessibleLookup& lookup);

  HWND WindowFromPoint(POINT point) override;
  HWND DesktopWindow() override { return FInner->DesktopWindow(); }
  bool WindowRect(HWND window, RECT& rect) override;
  bool Activate(HWND window) override { return FInner->Activate(TopLevelOf(window)); }
  bool Raise(HWND window) override { return FInner->Raise(TopLevelOf(window)); }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override;
  std::optional<TAccessibleWindow> AccessibleWindow(HWND window) override;
  // A control exists while its top-level does, has no children and no
  // text of its own, and belongs to its top-level.
  bool WindowExists(HWND window) override;
  std::vector<HWND> TopLevelWindows() override { return FInner->TopLevelWindows(); }
  std::vector<HWND> ChildWindows(HWND parent) override;
  std::string WindowText(HWND window) override;
  HWND ActiveWindow() override { return FInner->ActiveWindow(); }
  HWND FrameWindow(HWND window) override { return FInner->FrameWindow(TopLevelOf(window)); }
  HWND TopLevelWindow(HWND window) override { return FInner->TopLevelWindow(TopLevelOf(window)); }
  std::unique_ptr<TDeviceSurface> ScreenSurface(const RECT& rect) override { return FInner->ScreenSurface(rect); }
  SIZE PixelSize(const RECT& rect) override { return FInner->PixelSize(rect); }
  std::vector<TAccessibleControl> AccessibleControls(HWND window) override;
  bool ResizeInPlace(HWND window, const std::function<void()>& resize) override {
    return FInner->ResizeInPlace(window, resize);
  }
  bool SizeHeld(HWND window) override { return FInner->SizeHeld(window); }
  bool PublishesNoControls(HWND window) override;
  std::unique_ptr<TScreenSettling> WatchSettling(HWND target, const RECT& area, HWND own,
                                                 const RECT& ownClient) override {
    return FInner->WatchSettling(TopLevelOf(target), area, own, ownClient);
  }
  std::optional<TPointerImage> PointerImage() override { return FInner->PointerImage(); }
  std::optional<POINT> PointerPosition() override { return FInner->PointerPosition(); }
  std::vector<TMonitorInfo> Monitors() override { return FInner->Monitors(); }

  // WindowFromPoint, cancelled when cancel is set meanwhile (the lookup's
  // WakeWaiters makes it look).
  HWND WindowFromPoint(POINT point, const std::atomic<bool>* cancel);
  // Whether the handle stands for an accessible control.
  static bool IsControlHandle(HWND window);

 private:
  // A control: its rectangle relative to its top-level's client window, so
  // it follows the window when that moves.
  struct TControlEntry {
    HWND Handle;
    HWND Client;
    RECT Offset;
  };
  HWND ControlInChild(HWND child, POINT point, const std::atomic<bool>* cancel);
  HWND Register(HWND client, const RECT& screenRect, const RECT& clientRect);
  const TControlEntry* Find(HWND handle) const;
  HWND TopLevelOf(HWND window) const;

  std::unique_ptr<TDesktopBackend> FInner;
  TAccessibleLookup& FLookup;
  std::deque<TControlEntry> FControls;
  uint64_t FNextSerial = 1;
};

// The part of a rectangle another program reported that lies in its
// top-level, or nothing when that part is empty or does not hold the point
// the look-up was for (with point null: when it is empty).
std::optional<RECT> ClipReportedRect(const RECT& reported, const RECT& topLevel, const POINT* point);
