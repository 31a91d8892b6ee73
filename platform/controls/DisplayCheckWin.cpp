// On Windows the desktop is the system's and always there.

#include "platform/controls/DisplayCheck.h"

#include "platform/controls/Win32Windows.h"

bool X11DisplayAvailable() { return true; }
int X11ResourceDpi() { return ostrane::win32::ScreenPixelsPerInch(); }
std::string X11DisplayName() { return {}; }
