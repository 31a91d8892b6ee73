#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/desktop/Win32Outline.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace ostrane::win32 {

namespace {

// As on X11: each ring this wide, just outside the rectangle.
constexpr int RingWidth = 2;
constexpr int OutlineWidth = 2 * RingWidth;
constexpr COLORREF InnerColor = RGB(0xFF, 0xD2, 0x00);
const wchar_t kOuterClass[] = L"OstraneOutlineOuter";
const wchar_t kInnerClass[] = L"OstraneOutlineInner";

HWND Hwnd(void* window) { return static_cast<HWND>(window); }

// A ring of the given width along the inside of a width x height window,
// inset from its edge.
HRGN RingRegion(int width, int height, int inset, int ring) {
  HRGN outer = CreateRectRgn(inset, inset, width - inset, height - inset);
  HRGN hole = CreateRectRgn(inset + ring, inset + ring, width - inset - ring, height - inset - ring);
  CombineRgn(outer, outer, hole, RGN_DIFF);
  DeleteObject(hole);
  return outer;
}

}  // namespace

TOutlineWindows::TOutlineWindows() : FInnerBrush(CreateSolidBrush(InnerColor)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW outlineClass{};
  outlineClass.lpfnWndProc = DefWindowProcW;
  outlineClass.hInstance = instance;
  outlineClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  outlineClass.lpszClassName = kOuterClass;
  RegisterClassW(&outlineClass);
  outlineClass.hbrBackground = static_cast<HBRUSH>(FInnerBrush);
  outlineClass.lpszClassName = kInnerClass;
  RegisterClassW(&outlineClass);
  for (auto [window, name] : {std::pair{&FOuter, kOuterClass}, std::pair{&FInner, kInnerClass}}) {
    *window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                              name, L"Ostrane outline", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (*window) SetLayeredWindowAttributes(Hwnd(*window), 0, 255, LWA_ALPHA);
  }
}

TOutlineWindows::~TOutlineWindows() {
  for (void* window : {FOuter, FInner})
    if (window) DestroyWindow(Hwnd(window));
  HINSTANCE instance = GetModuleHandleW(nullptr);
  UnregisterClassW(kOuterClass, instance);
  UnregisterClassW(kInnerClass, instance);
  DeleteObject(static_cast<HBRUSH>(FInnerBrush));
}

void TOutlineWindows::Show(int rectLeft, int rectTop, int rectRight, int rectBottom) {
  const int screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN), screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int left = std::max(rectLeft - OutlineWidth, screenLeft), top = std::max(rectTop - OutlineWidth, screenTop);
  const int right = std::min(rectRight + OutlineWidth, screenLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const int bottom = std::min(rectBottom + OutlineWidth, screenTop + GetSystemMetrics(SM_CYVIRTUALSCREEN));
  if (right - left <= 2 * OutlineWidth || bottom - top <= 2 * OutlineWidth) return Hide();
  const int shown[4] = {left, top, right, bottom};
  if (FShowing && std::equal(shown, shown + 4, FShown)) return;
  std::copy(shown, shown + 4, FShown);
  const int width = right - left, height = bottom - top;
  // The system owns a region once it is the window's.
  SetWindowRgn(Hwnd(FOuter), RingRegion(width, height, 0, RingWidth), TRUE);
  SetWindowRgn(Hwnd(FInner), RingRegion(width, height, RingWidth, RingWidth), TRUE);
  for (void* window : {FOuter, FInner})
    SetWindowPos(Hwnd(window), HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FShowing = true;
}

void TOutlineWindows::Hide() {
  if (!FShowing) return;
  for (void* window : {FOuter, FInner}) ShowWindow(Hwnd(window), SW_HIDE);
  FShowing = false;
}

void TOutlineWindows::KeepOnTop() {
  if (!FShowing) return;
  for (void* window : {FOuter, FInner})
    SetWindowPos(Hwnd(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TOutlineWindows::HandleMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace ostrane::win32
