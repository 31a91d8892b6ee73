#pragma once
// Whether the X11 display the toolkit is about to use can be opened. The
// toolkit itself aborts without one; this lets the program say so plainly.

#include <string>

bool X11DisplayAvailable();
// The display's name as the environment gives it ("" when unset).
std::string X11DisplayName();
