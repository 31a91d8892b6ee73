// The countdown on Windows: a top-most, click-through tool window of its
// own thread, painted with the plate and its segments, and Escape taken as
// a hot key of that thread, which leaves every other key to the programs
// the user works with meanwhile.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "platform/desktop/CountdownWindow.h"

namespace {

using namespace CountdownDigits;
constexpr int EscapeHotKey = 0x0E5C;
constexpr wchar_t ClassName[] = L"OstraneCountdown";

COLORREF Native(unsigned long rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

LRESULT CALLBACK CountdownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH plate = CreateSolidBrush(Native(Plate)), lit = CreateSolidBrush(Native(Lit));
  FillRect(dc, &client, plate);
  for (const TBlock& r : LitSegments(static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA)))) {
    RECT native{r.Left, r.Top, r.Right, r.Bottom};
    FillRect(dc, &native, lit);
  }
  DeleteObject(plate);
  DeleteObject(lit);
  EndPaint(window, &paint);
  return 0;
}

}  // namespace

void RunCountdownWindow(TCountdownState& state) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountdownProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = ClassName;
  RegisterClassW(&windowClass);
  POINT pointer{};
  GetCursorPos(&pointer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
  const int width = PlateWidth(std::max(state.SecondsLeft(), 1)), height = PlateHeight();
  HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE,
                                ClassName, L"Ostrane countdown", WS_POPUP,
                                monitor.rcWork.right - width - Margin, monitor.rcWork.top + Margin, width, height,
                                nullptr, nullptr, instance, nullptr);
  if (window) SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
  const bool escape = RegisterHotKey(nullptr, EscapeHotKey, 0, VK_ESCAPE);
  int drawn = -1;
  while (!state.Stop && !state.Cancelled) {
    const int left = state.SecondsLeft();
    if (left <= 0) break;
    if (window && state.Shown && left != drawn) {
      SetWindowLongPtrW(window, GWLP_USERDATA, left);
      if (drawn < 0) ShowWindow(window, SW_SHOWNOACTIVATE);
      InvalidateRect(window, nullptr, TRUE);
      drawn = left;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_HOTKEY && message.wParam == EscapeHotKey) state.Cancelled = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (escape) UnregisterHotKey(nullptr, EscapeHotKey);
  if (window) DestroyWindow(window);
  state.Finished = true;
}
