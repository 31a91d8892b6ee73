#pragma once
// The pictures the test portal backend hands out: one for the whole
// screen, another for a pick, so a test can tell which was asked for.

#include <cstdint>

namespace PortalPicture {

struct TSize {
  int Width, Height;
};

inline TSize SizeOf(bool interactive) { return interactive ? TSize{173, 91} : TSize{320, 200}; }

// 0xRRGGBB: bands and a gradient, different per kind, so that a shift, a
// flip or a channel swap shows.
inline uint32_t Pixel(bool interactive, int x, int y) {
  const uint32_t r = uint32_t(x * 255 / SizeOf(interactive).Width);
  const uint32_t g = uint32_t(y * 255 / SizeOf(interactive).Height);
  const uint32_t b = interactive ? uint32_t((x / 8 + y / 8) % 2 ? 0xC0 : 0x20) : uint32_t(x < 16 ? 0xFF : 0x40);
  return r << 16 | g << 8 | b;
}

}  // namespace PortalPicture
