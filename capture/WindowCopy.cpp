#include "capture/WindowCopy.h"

#include "platform/desktop/Desktop.h"

bool PrepareCaptureBitmap(HWND target, TBitmap& bitmap) {
  RECT rect;
  if (!GetWindowRect(target, &rect)) return false;
  bitmap.SetWidth(rect.right - rect.left);
  bitmap.SetHeight(rect.bottom - rect.top);
  bitmap.Canvas().FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
  return true;
}

void CopyWindowPixels(HWND target, TBitmap& bitmap) {
  TCanvas& canvas = bitmap.Canvas();
  HDC windowDC = GetWindowDC(target);
  BitBlt(canvas.Handle(), 0, 0, bitmap.Width(), bitmap.Height(), windowDC, 0, 0, SRCCOPY);
  ReleaseDC(target, windowDC);
}

void CaptureScreenRect(const RECT& rect, TBitmap& bitmap) {
  bitmap.SetWidth(rect.right - rect.left);
  bitmap.SetHeight(rect.bottom - rect.top);
  TCanvas& canvas = bitmap.Canvas();
  canvas.FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
  HWND desktop = GetDesktopWindow();
  HDC screenDC = GetWindowDC(desktop);
  BitBlt(canvas.Handle(), 0, 0, bitmap.Width(), bitmap.Height(), screenDC, rect.left, rect.top, SRCCOPY);
  ReleaseDC(desktop, screenDC);
}
