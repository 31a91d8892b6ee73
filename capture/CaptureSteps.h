#pragma once
// The capture steps, shared by the capture button and the command line:
// the bitmap sized and filled, the caller's own window hidden, the target
// activated and raised, a wait until the screen has settled, the copy, the
// own window shown again.

#include <functional>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/graphics/Bitmap.h"

// The capturing program's own window: its handle and where it is meant to
// be (uncovered as it hides, so watched too), hidden before the target is
// raised and shown after the copy, also when it fails. Empty for a caller
// without a window.
struct TOwnWindow {
  HWND Handle{};
  RECT Meant{};
  std::function<void()> Hide;
  std::function<void()> Show;
};

// Waits, bounded by the caller, until the screen has settled (a null
// watch: for the whole bound).
using TSettleWait = std::function<void(TScreenSettling* settling)>;

// Copies what the screen shows of the target into the bitmap (with the
// pointer drawn in when asked); false, the bitmap untouched and the own
// window left alone, when the target has no rectangle. A control stands
// for itself; its top-level is brought forward.
bool CaptureWindowImage(HWND target, TBitmap& bitmap, bool withPointer, const TOwnWindow& own,
                        const TSettleWait& waitForSettled);
