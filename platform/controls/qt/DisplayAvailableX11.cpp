#include "platform/controls/DisplayAvailable.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

bool DisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

int DesktopResourceDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 96;
  double dpi = 0;
  if (const char* resources = XResourceManagerString(display)) {
    std::string_view text(resources);
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (line.starts_with("Xft.dpi:")) dpi = std::strtod(std::string(line.substr(8)).c_str(), nullptr);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  XCloseDisplay(display);
  return dpi >= 24 && dpi <= 960 ? static_cast<int>(dpi + 0.5) : 96;
}

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}
