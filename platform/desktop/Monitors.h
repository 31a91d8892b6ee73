#pragma once
// A monitor: the part of the screen one display shows.

#include <string>

#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

struct TMonitorInfo {
  // Stands for the monitor wherever a window may: its rectangle, its pixels.
  HWND Handle;
  std::string Name;
  RECT Rect{};
  bool Primary = false;
};
