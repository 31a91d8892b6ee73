// A Win32 program of known windows for the desktop tests: a BUTTON, an EDIT,
// a panel of one colour holding another BUTTON, and a group box framing a
// BUTTON and a LISTBOX. It closes on WM_CLOSE, and on its own after a
// minute so a failed test never leaves it behind.
//   ostrane_desktop_target [X Y [TITLE]]   (the top-level's screen position and title)

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

#include "tests/windows_desktop/target/TargetLayout.h"

using namespace DesktopTarget;

namespace {

constexpr UINT_PTR LifetimeTimer = 1;

COLORREF ColorRef(uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == LifetimeTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, const TChild& child, HWND parent) {
  return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, child.X, child.Y, child.Width,
                         child.Height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(child.Id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void RegisterClasses(HINSTANCE instance) {
  WNDCLASSW frame{};
  frame.lpfnWndProc = FrameProc;
  frame.hInstance = instance;
  frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  frame.hbrBackground = CreateSolidBrush(ColorRef(Background));
  frame.lpszClassName = ClassName;
  RegisterClassW(&frame);
  WNDCLASSW panel = frame;
  panel.lpfnWndProc = DefWindowProcW;
  panel.hbrBackground = CreateSolidBrush(ColorRef(PanelColor));
  panel.lpszClassName = PanelClassName;
  RegisterClassW(&panel);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int x = 100, y = 100;
  const wchar_t* title = Title;
  if (__argc >= 3) x = _wtoi(__wargv[1]), y = _wtoi(__wargv[2]);
  if (__argc >= 4) title = __wargv[3];
  RegisterClasses(instance);
  RECT outer{0, 0, ClientWidth, ClientHeight};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  AdjustWindowRect(&outer, style, FALSE);
  HWND frame = CreateWindowExW(0, ClassName, title, style, x, y, outer.right - outer.left, outer.bottom - outer.top,
                               nullptr, nullptr, instance, nullptr);
  CreateChild(L"BUTTON", L"Press", BS_PUSHBUTTON, Button, frame);
  CreateChild(L"EDIT", L"some text", WS_BORDER | ES_AUTOHSCROLL, Edit, frame);
  HWND panel = CreateChild(PanelClassName, L"", WS_CLIPCHILDREN, Panel, frame);
  CreateChild(L"BUTTON", L"Inner", BS_PUSHBUTTON, InnerButton, panel);
  // Made first, the group box lies above what it frames.
  CreateChild(L"BUTTON", L"Group", BS_GROUPBOX, Group, frame);
  CreateChild(L"BUTTON", L"Grouped", BS_PUSHBUTTON, GroupedButton, frame);
  HWND list = CreateChild(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, GroupedList, frame);
  for (const wchar_t* item : {L"one", L"two", L"three"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SetTimer(frame, LifetimeTimer, 60000, nullptr);
  ShowWindow(frame, SW_SHOWNORMAL);
  UpdateWindow(frame);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
