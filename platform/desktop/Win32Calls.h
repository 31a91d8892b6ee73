#pragma once
// The user32 and gdi32 calls of the desktop backend on Windows. Windows are
// their handle values; the header names no system type, so it meets the
// platform's own HWND, RECT and HDC, and Win32Calls.cpp alone sees windows.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrane::win32 {

struct TBounds {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

uint64_t WindowAt(int x, int y);
uint64_t DesktopWindowHandle();
bool WindowExists(uint64_t window);
bool WindowBounds(uint64_t window, TBounds& bounds);
bool ActivateTopLevel(uint64_t window);
// Shown windows, topmost first: the top-levels, or a window's own children.
std::vector<uint64_t> ShownTopLevels();
std::vector<uint64_t> ShownChildren(uint64_t parent);
// The window's text as UTF-8.
std::string Text(uint64_t window);
uint64_t Foreground();
// The top-level a window belongs to; none for the desktop.
uint64_t RootOf(uint64_t window);
bool RaiseTopLevel(uint64_t window);
// The virtual screen: every monitor's area.
TBounds ScreenBounds();
struct TMonitor {
  std::string Name;  // the display device's, as UTF-8
  TBounds Bounds;
  bool Primary = false;
};
// The monitors in the order the system enumerates them.
std::vector<TMonitor> Monitors();
struct TCursorImage {
  int X = 0, Y = 0, HotX = 0, HotY = 0, Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // premultiplied ARGB, top-down
};
// Where the cursor is.
bool CursorPosition(int& x, int& y);
// The cursor the screen shows now; false when none shows.
bool CursorImage(TCursorImage& cursor);
// Copies width x height pixels the screen shows at (x, y), a part of the
// screen, into top-down blue, green, red, zero rows, stride bytes apart;
// false when the screen's context cannot be had.
bool ReadScreenPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride);

}  // namespace ostrane::win32
