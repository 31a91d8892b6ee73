#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/MonitorDesktop.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/X11Desktop.h"

// X11's windows and monitors, and as child windows the accessible controls
// of programs whose widgets are not windows.
std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() {
  auto x11 = OpenX11DesktopBackend();
  if (!x11) return nullptr;
  return std::make_unique<TAccessibleDesktop>(std::make_unique<TMonitorDesktop>(std::move(x11)), AccessibleLookup());
}
