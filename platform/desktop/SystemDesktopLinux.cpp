#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/MonitorDesktop.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/WlrootsDesktop.h"
#include "platform/desktop/X11Desktop.h"

// The session's backend: a wlroots compositor's own windows and outputs, or
// X11's windows and monitors (on Wayland through XWayland); with them as
// child windows the accessible controls of programs whose widgets are not
// windows.
std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() {
  if (ChooseDesktopSession(TSessionFacts::FromEnvironment()) == TDesktopSession::dsWlroots)
    if (auto wlroots = OpenWlrootsDesktopBackend())
      return std::make_unique<TAccessibleDesktop>(std::make_unique<TMonitorDesktop>(std::move(wlroots)),
                                                  AccessibleLookup());
  auto x11 = OpenX11DesktopBackend();
  if (!x11) return nullptr;
  return std::make_unique<TAccessibleDesktop>(std::make_unique<TMonitorDesktop>(std::move(x11)), AccessibleLookup());
}

// GNOME's own screenshot service refuses other programs; XWayland shows
// them only XWayland windows.
bool SystemDesktopOnlyThroughPortal() {
  static const bool gnome = ChooseDesktopSession(TSessionFacts::FromEnvironment()) == TDesktopSession::dsGnome;
  return gnome;
}
