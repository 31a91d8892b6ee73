#pragma once
// The steps of a capture that copy pixels, shared by the capture button and
// the command line: a bitmap sized to the window's rectangle and filled
// white, then the window's whole-window device context copied into it.

#include <chrono>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"

// Sizes the bitmap to the window's rectangle (given in measured, when
// asked for) in the screen's pixels and fills it with the canvas's brush; false, the bitmap
// untouched, when the rectangle cannot be had.
bool PrepareCaptureBitmap(HWND target, TBitmap& bitmap, RECT* measured = nullptr);
// Copies what the screen shows in the window's rectangle into the bitmap.
void CopyWindowPixels(HWND target, TBitmap& bitmap);
// For a caller without a message loop: sleeps until the screen has
// settled, looking every few milliseconds, for bound at most (all of it
// without a watch).
void SleepUntilSettled(TScreenSettling* settling, std::chrono::milliseconds bound);
