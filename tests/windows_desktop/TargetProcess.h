#pragma once
// The Win32 desktop target started for one test, and what the tests ask the
// system about it directly (never through the functions under test).
// Windows are handle values; only TargetProcess.cpp sees windows.h.

#include <cstdint>

namespace DesktopTarget {

struct TScreenRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TTargetProcess {
 public:
  // Starts the target with its top-level at (x, y) and waits until it is
  // shown and painted; std::runtime_error when it does not come up in time.
  TTargetProcess(int x, int y);
  // Asks it to close, and ends it when it does not go in time.
  ~TTargetProcess();
  TTargetProcess(const TTargetProcess&) = delete;
  TTargetProcess& operator=(const TTargetProcess&) = delete;

  uint64_t Frame() const { return FFrame; }
  // A control by its id, nested ones found inside their panel.
  uint64_t Child(int id) const;
  // Closes the target and waits until its windows are gone.
  void Close();

 private:
  void* FProcess = nullptr;
  uint64_t FFrame = 0;
};

// The system's own answers, for comparison.
TScreenRect SystemWindowRect(uint64_t window);
// A point of the window's client area in screen coordinates.
void ClientToScreenPoint(uint64_t window, int& x, int& y);
uint64_t SystemForegroundWindow();
uint64_t SystemTopLevel(uint64_t window);
// The screen's pixel (0xRRGGBB) as the system reads it.
uint32_t SystemScreenPixel(int x, int y);

}  // namespace DesktopTarget
