// System colours from the application's palette, which Qt takes from the
// desktop's theme (or the style's own where the desktop gives none).

#include <QApplication>
#include <QPalette>
#include <iterator>

#include "platform/controls/DesktopColors.h"

namespace {

struct TRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
  bool Mapped;
};

constexpr TRole Role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
  return TRole{group, role, true};
}
constexpr TRole kClassic{QPalette::Active, QPalette::NoRole, false};

// Indexed by system colour number; the captions' colours belong to the
// window manager and keep the classic scheme.
constexpr TRole kRoles[] = {
    Role(QPalette::Button),                          // scroll bar
    Role(QPalette::Window),                          // background (desktop)
    kClassic,                                        // active caption
    kClassic,                                        // inactive caption
    Role(QPalette::Window),                          // menu
    Role(QPalette::Base),                            // window
    Role(QPalette::Shadow),                          // window frame
    Role(QPalette::WindowText),                      // menu text
    Role(QPalette::WindowText),                      // window text
    kClassic,                                        // caption text
    Role(QPalette::Window),                          // active border
    Role(QPalette::Window),                          // inactive border
    Role(QPalette::Mid),                             // application workspace
    Role(QPalette::Highlight),                       // highlight
    Role(QPalette::HighlightedText),                 // highlight text
    Role(QPalette::Window),                          // button face
    Role(QPalette::Dark),                            // button shadow
    Role(QPalette::WindowText, QPalette::Disabled),  // grey text
    Role(QPalette::ButtonText),                      // button text
    kClassic,                                        // inactive caption text
    Role(QPalette::Light),                           // button highlight
    Role(QPalette::Shadow),                          // 3-D dark shadow
    Role(QPalette::Midlight),                        // 3-D light
    Role(QPalette::ToolTipText),                     // info text
    Role(QPalette::ToolTipBase),                     // info background
    kClassic,                                        // (unused slot)
    Role(QPalette::Link),                            // hot light
    kClassic,                                        // gradient active caption
    kClassic,                                        // gradient inactive caption
    Role(QPalette::Highlight),                       // menu highlight
    Role(QPalette::Window),                          // menu bar
};

}  // namespace

COLORREF DesktopColor(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  const uint32_t index = value & 0xFF;
  if (!(value & 0x80000000u) || index >= std::size(kRoles) || !kRoles[index].Mapped || !qApp) return ColorToRGB(color);
  const QColor desktop = QApplication::palette().color(kRoles[index].Group, kRoles[index].Role);
  return RGB(desktop.red(), desktop.green(), desktop.blue());
}
