#pragma once
// Where the pointer is in a wlroots session. A Wayland client learns it only
// while the pointer is over a surface of its own, and sway's IPC does not
// say; so a transparent surface over every output, on the overlay layer, is
// shown for a moment and hears where the pointer enters it.

#include <chrono>
#include <optional>

#include "platform/gdi/Gdi.h"

// The pointer's place in the layout; nothing when the compositor offers no
// layer shell or no pointer, or the pointer did not enter within the budget.
std::optional<POINT> ProbeWlrPointer(std::chrono::milliseconds budget);
