// The system's message to a window whose screen changed resolution, in a
// file of its own: windows.h and the platform's headers do not meet.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>

void SendDpiChanged(uint64_t window, int dpi, int left, int top) {
  RECT suggested{left, top, left + 10, top + 10};
  SendMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&suggested));
}
