#pragma once
// Whether the display the toolkit is about to use can be opened (on
// Windows the desktop is always there). The toolkit itself aborts without
// one; this lets the program say so plainly.

#include <string>

bool DisplayAvailable();
// The resolution the desktop announces (on X11 in its X resources,
// Xft.dpi), 96 where it announces none.
int DesktopResourceDpi();
// The display's name as the environment gives it ("" when unset or when
// the system has none to name).
std::string DisplayName();
