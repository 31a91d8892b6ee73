#pragma once
// Look-ups of the accessible components other programs publish on the
// accessibility bus, for the window functions. One implementation over
// AT-SPI2 and a null one where no bus can be reached. Everything a program
// reports is passed on unchecked; the callers clip it to what X says.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

// What X says of the top-level window a look-up is about.
struct TAccessibleWindow {
  uint32_t ProcessId = 0;  // the owning program's process (_NET_WM_PID); 0 unknown
  RECT ClientRect{};       // the application's own window on the screen
  RECT FrameRect{};        // with the window manager's frame around it
};

// One showing component of a top-level, as its program reports it.
struct TAccessibleComponent {
  std::string Name;
  std::string Role;     // the bus's role name: "push button", "check box", ...
  RECT Rect{};          // screen coordinates
  int Depth = 0;        // 1 for a child of the top-level, 2 below that, ...
  bool Picked = false;  // what a release on it takes is this component itself
};

// A component with a handle standing for it: GetWindowRect gives its
// rectangle, GetWindowDC reads it from the screen, SetForegroundWindow and
// BringWindowToTop act on its top-level.
struct TAccessibleControl : TAccessibleComponent {
  HWND Handle;
};

class TAccessibleLookup {
 public:
  virtual ~TAccessibleLookup() = default;
  // The rectangle of what a user means at the point (screen coordinates)
  // in the window, or nothing: no bus, no such program or component, the
  // budget spent, or cancel set meanwhile.
  virtual std::optional<RECT> ControlAt(const TAccessibleWindow& window, POINT point, std::chrono::milliseconds budget,
                                        const std::atomic<bool>* cancel = nullptr) = 0;
  // The window's showing components, parents before their children, up to
  // a few thousand; what the budget allowed.
  virtual std::vector<TAccessibleComponent> Components(const TAccessibleWindow& window,
                                                       std::chrono::milliseconds budget) = 0;
  // Whether the window's program is known to publish nothing: no
  // application of its process is on the bus. False when one is, and when
  // that cannot be told (no bus, the process unknown, the budget spent).
  virtual bool PublishesNothing(const TAccessibleWindow&, std::chrono::milliseconds) { return false; }
  // Waits until the lookup has connected to the bus or found none, at most
  // for the time given.
  virtual void WaitStarted(std::chrono::milliseconds) {}
  // Switches the desktop's accessibility on from now on, as the first
  // look-up does; returns at once.
  virtual void SwitchOn() {}
  // Wakes every wait of ControlAt so that it looks at its cancel flag.
  virtual void WakeWaiters() {}
};

class TNullAccessibleLookup : public TAccessibleLookup {
 public:
  std::optional<RECT> ControlAt(const TAccessibleWindow&, POINT, std::chrono::milliseconds,
                                const std::atomic<bool>*) override {
    return std::nullopt;
  }
  std::vector<TAccessibleComponent> Components(const TAccessibleWindow&, std::chrono::milliseconds) override {
    return {};
  }
};

// The lookup of this process: over AT-SPI2 when an accessibility bus can
// be reached and OSTRANE_NO_ACCESSIBILITY is not 1, else the null one. From
// its first look-up (or SwitchAccessibilityOn) to the end of the process it
// keeps the desktop's accessibility switched on, unless
// OSTRANE_KEEP_ACCESSIBILITY is 1. Lives until the
// process ends; made on first use, when it starts connecting.
TAccessibleLookup& AccessibleLookup();
// Makes the lookup and waits up to the time given for it to connect. The
// accessibility library attaches its connection to GLib's default main
// context while it connects and the lookup then moves it to its own thread's
// context, so a program whose event loop runs GLib's default context calls
// this before that loop first runs.
void StartAccessibleLookup(std::chrono::milliseconds wait);
// Switches the desktop's accessibility on for the rest of the process
// without waiting, so that programs started from now on publish their
// controls. A program with windows calls it once they show: its own toolkit
// reads the switch as it shows its first window, and need not publish them.
void SwitchAccessibilityOn();
