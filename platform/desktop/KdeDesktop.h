#pragma once
// The desktop backend on KDE Plasma's Wayland sessions: windows from KWin
// through a script of ours, pixels through KWin's screenshot interface.

#include <memory>

#include "platform/desktop/DesktopBackend.h"

// Null when KWin does not answer on the session bus, or refuses this
// program its screenshots or fails the first (then it says which on the
// standard error).
std::unique_ptr<TDesktopBackend> OpenKdeDesktopBackend();
