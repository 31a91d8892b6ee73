#pragma once
// The desktop backend on X11; it keeps X11's own headers to its .cpp.

#include <memory>

#include "platform/desktop/DesktopBackend.h"

// A backend on a connection of its own to $DISPLAY; null when no display
// can be opened.
std::unique_ptr<TDesktopBackend> OpenX11DesktopBackend();
