// On Windows the desktop is the system's and always there.

#include "platform/controls/DisplayAvailable.h"

#include "platform/controls/win32/Win32Windows.h"

bool DisplayAvailable() { return true; }
int DesktopResourceDpi() { return ostrane::win32::ScreenPixelsPerInch(); }
std::string DisplayName() { return {}; }
