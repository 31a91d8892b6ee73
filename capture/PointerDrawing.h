#pragma once
// The pointer drawn into a capture, for users who want it in the image.

#include "platform/desktop/PointerImage.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/graphics/Bitmap.h"

// Blends the pointer's image at its hotspot into a capture of the window;
// nothing when the hotspot lies outside the window's rectangle or the
// system does not show a pointer.
void DrawPointer(HWND target, TBitmap& bitmap);
// The blending itself, for an image whose top-left lies at origin on the screen.
void BlendPointer(const TPointerImage& pointer, POINT origin, TBitmap& bitmap);
