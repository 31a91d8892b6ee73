#pragma once
// Internal to the X11 desktop: whether the screen in a capture's rectangle
// has settled once the capture's own window went and the target came
// forward. Includes Xlib, after the platform's headers (Xlib defines
// macros they would trip over).

// clang-format off
#include "platform/desktop/Desktop.h"
// clang-format on

#include <X11/Xlib.h>

#include <memory>

// The windows a capture changes, as children of the root (frames where a
// window manager reparents).
struct TX11SettleWindows {
  Window Target = 0;  // the target's top-level; the root for the whole screen
  Window Focus = 0;   // the application window the activation focuses; 0 for none
  Window Pointed = 0; // the window under the pointer, which the pointer enters at the release
  Window Own = 0;     // the capturing program's own top-level; 0 for none
};

// Watches on a connection of its own, which it leaves as it found it (no
// selections, no events) when it goes; ownMeant is the own top-level's
// rectangle at the size it is resizing to. Null without the Damage
// extension.
std::unique_ptr<TScreenSettling> WatchX11Settling(Display* display, const TX11SettleWindows& windows,
                                                  const RECT& area, const RECT& ownMeant);
