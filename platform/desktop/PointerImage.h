#pragma once
// The pointer's image as the screen shows it now.

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

struct TPointerImage {
  POINT Position{};  // the hotspot, in screen coordinates
  POINT Hotspot{};   // in the image
  int Width = 0, Height = 0;
  // Premultiplied alpha, red, green, blue from the high byte down; rows top-down.
  std::vector<uint32_t> Pixels;
};
