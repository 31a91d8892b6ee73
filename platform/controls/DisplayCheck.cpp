#include "platform/controls/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool X11DisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

std::string X11DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}
