#pragma once
// The desktop backend on wlroots compositors: windows and outputs from the
// compositor's IPC tree, pixels through screencopy.

#include <memory>

#include "platform/desktop/DesktopBackend.h"

// Null when the session offers no IPC socket or no screencopy.
std::unique_ptr<TDesktopBackend> OpenWlrootsDesktopBackend();
