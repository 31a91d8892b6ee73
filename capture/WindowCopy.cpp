#include "capture/WindowCopy.h"

#include <thread>

#include "platform/desktop/Desktop.h"

bool PrepareCaptureBitmap(HWND target, TBitmap& bitmap, RECT* measured) {
  RECT rect;
  if (!GetWindowRect(target, &rect)) return false;
  if (measured) *measured = rect;
  // Width and height in one sizing, and the old image dropped rather than
  // copied: the fill covers all of it.
  const SIZE size = GetScreenPixelSize(rect);
  bitmap.NewImageForDrawing(size.cx, size.cy);
  bitmap.Canvas().FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
  return true;
}

void CopyWindowPixels(HWND target, TBitmap& bitmap) {
  TWindowDC windowDC(target);
  BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), windowDC.Handle(), 0, 0, SRCCOPY);
}

void SleepUntilSettled(TScreenSettling* settling, std::chrono::milliseconds bound) {
  constexpr auto Look = std::chrono::milliseconds(2);
  auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end && !(settling && settling->Settled()))
    std::this_thread::sleep_for(settling ? Look : bound);
}
