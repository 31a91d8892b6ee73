#pragma once
// Whether the X11 display the toolkit is about to use can be opened. The
// toolkit itself aborts without one; this lets the program say so plainly.

#include <string>

bool X11DisplayAvailable();
// The resolution the desktop announces in its X resources (Xft.dpi), 96
// where it announces none.
int X11ResourceDpi();
// The display's name as the environment gives it ("" when unset).
std::string X11DisplayName();
