#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/X11Desktop.h"

std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() { return OpenX11DesktopBackend(); }
