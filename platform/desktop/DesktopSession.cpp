#include "platform/desktop/DesktopSession.h"

#include <cstdlib>
#include <sstream>

#include "platform/desktop/WlrScreencopy.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool NamesDesktop(const std::string& list, const std::string& wanted) {
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name, ':'))
    if (name == wanted) return true;
  return false;
}

}  // namespace

TSessionFacts TSessionFacts::FromEnvironment() {
  TSessionFacts facts;
  facts.Override = Variable(DesktopOverrideVariable);
  facts.WaylandDisplay = Variable("WAYLAND_DISPLAY");
  facts.CurrentDesktop = Variable("XDG_CURRENT_DESKTOP");
  facts.SwaySocket = Variable("SWAYSOCK");
  facts.OffersScreencopy = [] { return WaylandCompositorOffers("zwlr_screencopy_manager_v1"); };
  return facts;
}

std::optional<TDesktopSession> DesktopSessionNamed(const std::string& name) {
  if (name == "x11") return TDesktopSession::dsX11;
  if (name == "wlroots") return TDesktopSession::dsWlroots;
  if (name == "kde") return TDesktopSession::dsKde;
  if (name == "gnome") return TDesktopSession::dsGnome;
  return std::nullopt;
}

TDesktopSession ChooseDesktopSession(const TSessionFacts& facts) {
  if (auto named = DesktopSessionNamed(facts.Override)) return *named;
  if (facts.WaylandDisplay.empty()) return TDesktopSession::dsX11;
  if (NamesDesktop(facts.CurrentDesktop, "KDE")) return TDesktopSession::dsKde;
  if (NamesDesktop(facts.CurrentDesktop, "GNOME")) return TDesktopSession::dsGnome;
  // wlroots compositors other than sway speak its IPC too only in part;
  // the socket is what the backend needs.
  if (!facts.SwaySocket.empty() && facts.OffersScreencopy && facts.OffersScreencopy())
    return TDesktopSession::dsWlroots;
  return TDesktopSession::dsX11;
}
