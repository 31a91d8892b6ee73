#pragma once
// Which desktop backend a session calls for. X11 sessions, and Wayland
// sessions whose desktop has no backend of its own, use X11 (on Wayland
// through XWayland, seeing what X11 clients see there).

#include <functional>
#include <optional>
#include <string>

enum class TDesktopSession { dsX11, dsWlroots, dsKde, dsGnome };

// Names a backend for the session, overriding the choice.
inline constexpr const char* DesktopOverrideVariable = "OSTRANE_DESKTOP";

struct TSessionFacts {
  std::string Override;        // OSTRANE_DESKTOP: x11, wlroots, kde or gnome
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  std::string CurrentDesktop;  // XDG_CURRENT_DESKTOP, names separated by ':'
  std::string SwaySocket;      // SWAYSOCK
  // Whether the compositor offers wlroots' screencopy; asked only when the
  // rest leaves it open.
  std::function<bool()> OffersScreencopy;

  static TSessionFacts FromEnvironment();
};

// The backend's name as the override variable takes it; nothing for others.
std::optional<TDesktopSession> DesktopSessionNamed(const std::string& name);
TDesktopSession ChooseDesktopSession(const TSessionFacts& facts);
