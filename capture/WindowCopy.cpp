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
  TWindowDC windowDC(target);
  BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), windowDC.Handle(), 0, 0, SRCCOPY);
}
