#include "platform/desktop/X11Pixels.h"

#include <cstddef>
#include <cstring>

namespace {

struct TChannel {
  unsigned Shift = 0;
  unsigned Bits = 0;
  uint32_t Mask = 0;

  explicit TChannel(uint32_t mask) : Mask(mask) {
    while (mask && !(mask & 1)) mask >>= 1, ++Shift;
    while (mask & 1) mask >>= 1, ++Bits;
  }
  // The channel scaled to 8 bits.
  uint8_t Of(uint32_t pixel) const {
    if (Bits == 0) return 0;
    uint32_t value = (pixel & Mask) >> Shift;
    if (Bits >= 8) return static_cast<uint8_t>(value >> (Bits - 8));
    return static_cast<uint8_t>(value * 255 / ((1u << Bits) - 1));
  }
};

uint32_t PixelAt(const uint8_t* p, int bytes, bool msbFirst) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint32_t byte = p[i];
    value |= msbFirst ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
  }
  return value;
}

bool IsPlainBgrx(const TX11PixelLayout& layout) {
  return layout.BitsPerPixel == 32 && !layout.MostSignificantFirst && layout.RedMask == 0xFF0000 &&
         layout.GreenMask == 0xFF00 && layout.BlueMask == 0xFF;
}

}  // namespace

void ConvertX11Pixels(const uint8_t* data, int width, int height, const TX11PixelLayout& layout, uint8_t* out,
                      int stride) {
  if (width <= 0 || height <= 0) return;
  const int bytes = layout.BitsPerPixel / 8;
  const TChannel red(layout.RedMask), green(layout.GreenMask), blue(layout.BlueMask);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = data + static_cast<ptrdiff_t>(y) * layout.BytesPerLine;
    uint8_t* row = out + static_cast<ptrdiff_t>(y) * stride;
    if (IsPlainBgrx(layout)) {
      // The usual 24-bit depth: already blue, green, red; only the pad byte changes.
      std::memcpy(row, source, static_cast<size_t>(width) * 4);
      for (int x = 0; x < width; ++x) row[4 * x + 3] = 0;
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = PixelAt(source + x * bytes, bytes, layout.MostSignificantFirst);
      row[4 * x] = blue.Of(pixel);
      row[4 * x + 1] = green.Of(pixel);
      row[4 * x + 2] = red.Of(pixel);
      row[4 * x + 3] = 0;
    }
  }
}
