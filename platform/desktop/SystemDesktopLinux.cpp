#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/KdeDesktop.h"
#include "platform/desktop/MonitorDesktop.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/WlrootsDesktop.h"
#include "platform/desktop/X11Desktop.h"

namespace {

std::unique_ptr<TDesktopBackend> SessionBackend() {
  switch (ChooseDesktopSession(TSessionFacts::FromEnvironment())) {
    case TDesktopSession::dsWlroots:
      return OpenWlrootsDesktopBackend();
    case TDesktopSession::dsKde:
      return OpenKdeDesktopBackend();
    default:
      return nullptr;
  }
}

}  // namespace

// The session's backend: a Wayland compositor's own windows and outputs
// (wlroots, KWin), or X11's windows and monitors (on Wayland through
// XWayland); with them as child windows the accessible controls of
// programs whose widgets are not windows.
std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() {
  auto backend = SessionBackend();
  if (!backend) backend = OpenX11DesktopBackend();
  if (!backend) return nullptr;
  return std::make_unique<TAccessibleDesktop>(std::make_unique<TMonitorDesktop>(std::move(backend)),
                                              AccessibleLookup());
}

// GNOME's own screenshot service refuses other programs; XWayland shows
// them only XWayland windows.
bool SystemDesktopOnlyThroughPortal() {
  static const bool gnome = ChooseDesktopSession(TSessionFacts::FromEnvironment()) == TDesktopSession::dsGnome;
  return gnome;
}
