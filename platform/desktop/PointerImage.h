#pragma once
// The pointer's image as the screen shows it now.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/Gdi.h"

struct TPointerImage {
  POINT Position{};  // the hotspot, in screen coordinates
  POINT Hotspot{};   // in the image
  int Width = 0, Height = 0;
  // Premultiplied alpha, red, green, blue from the high byte down; rows top-down.
  std::vector<uint32_t> Pixels;
};

// The pointer from two copies of one place (rows of blue, green, red and a
// zero byte, width * height pixels), one with the pointer drawn in by the
// system and one without: where they differ, the pointer as it shows over
// what is below it, opaque; elsewhere clear. Blended into the plain copy
// it gives the drawn one. hotspot is the pointer's place in the copies;
// nothing when they do not differ.
std::optional<TPointerImage> PointerBetweenCopies(const uint32_t* drawn, const uint32_t* plain, int width, int height,
                                                  POINT hotspot);
