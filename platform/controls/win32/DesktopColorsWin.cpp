// System colours from the system's own scheme (GetSysColor).

#include "platform/controls/DesktopColors.h"
#include "platform/controls/win32/Win32Windows.h"

COLORREF DesktopColor(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if (!(value & 0x80000000u)) return ColorToRGB(color);
  return ostrane::win32::SystemColor(static_cast<int>(value & 0xFF));
}
