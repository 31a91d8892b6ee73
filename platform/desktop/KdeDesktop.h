#pragma once
// The desktop backend on KDE Plasma's Wayland sessions: windows from KWin
// through a script of ours, pixels through KWin's screenshot interface.

#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/WlrScreencopy.h"

// Null when KWin does not answer on the session bus, or refuses this
// program its screenshots or fails the first (then it says which on the
// standard error). Images of an area are at the largest scale of the
// outputs it overlaps, as KWin gives them; the outputs are the
// compositor's unless given.
std::unique_ptr<TDesktopBackend> OpenKdeDesktopBackend(
    std::optional<std::vector<TWlrScreencopy::TOutput>> outputs = std::nullopt);
