#include "capture/CaptureSteps.h"

#include <memory>

#include "capture/PointerDrawing.h"
#include "capture/WindowCopy.h"
#include "platform/base/ScopeExit.h"

bool CaptureWindowImage(HWND target, TBitmap& bitmap, bool withPointer, const TOwnWindow& own,
                        const TSettleWait& waitForSettled) {
  RECT rect;
  if (!PrepareCaptureBitmap(target, bitmap, &rect)) return false;
  TCanvas& canvas = bitmap.Canvas();
  canvas.Lock();
  TScopeExit unlockAndShow([&own, &canvas] {
    canvas.Unlock();
    if (own.Show) own.Show();
  });
  // Watched from before the own window hides, so that no report of the
  // desktop on what follows is missed.
  std::unique_ptr<TScreenSettling> settling = WatchScreenSettling(target, rect, own.Handle, own.Meant);
  if (own.Hide) own.Hide();
  SetForegroundWindow(target);
  // Raised twice in a row: a window manager still handling the activation
  // just asked for may restack by its own rules and undo a single raise;
  // the second request comes after it and stands.
  BringWindowToTop(target);
  BringWindowToTop(target);
  waitForSettled(settling.get());
  settling.reset();
  CopyWindowPixels(target, bitmap);
  if (withPointer) DrawPointer(target, bitmap);
  return true;
}
