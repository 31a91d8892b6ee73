#include "platform/desktop/X11Pixels.h"

#include <cstring>
#include <vector>

#include "platform/base/StreamingRows.h"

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

// A pixel's colour as the graphics layer stores it: 0x00RRGGBB.
struct TPixelMap {
  TChannel Red, Green, Blue;
  explicit TPixelMap(const TX11PixelLayout& layout)
      : Red(layout.RedMask), Green(layout.GreenMask), Blue(layout.BlueMask) {}
  uint32_t operator()(uint32_t pixel) const {
    return uint32_t{Red.Of(pixel)} << 16 | uint32_t{Green.Of(pixel)} << 8 | Blue.Of(pixel);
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

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

bool Is888(const TX11PixelLayout& layout) {
  return layout.RedMask == 0xFF0000 && layout.GreenMask == 0xFF00 && layout.BlueMask == 0xFF;
}

// The usual 24-bit depth: already blue, green, red; only the pad byte
// changes. Two pixels at a time.
void PlainRow(const uint8_t* source, uint8_t* row, int width) {
  int x = 0;
  for (; x + 2 <= width; x += 2) {
    uint64_t pair;
    std::memcpy(&pair, source + 4 * x, 8);
    pair &= 0x00FFFFFF00FFFFFFull;
    std::memcpy(row + 4 * x, &pair, 8);
  }
  if (x < width) Store32(row + 4 * x, Load32(source + 4 * x) & 0xFFFFFF);
}

// The same from a server of the other byte order.
void SwappedRow(const uint8_t* source, uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) Store32(row + 4 * x, __builtin_bswap32(Load32(source + 4 * x)) & 0xFFFFFF);
}

}  // namespace

void ConvertX11Pixels(const uint8_t* data, int width, int height, const TX11PixelLayout& layout, uint8_t* out,
                      ptrdiff_t stride, bool pastCaches) {
  if (width <= 0 || height <= 0) return;
  const int bytes = layout.BitsPerPixel / 8;
  auto sourceRow = [&](int y) { return data + static_cast<ptrdiff_t>(y) * layout.BytesPerLine; };
  auto outRow = [&](int y) { return out + static_cast<ptrdiff_t>(y) * stride; };
  if (layout.BitsPerPixel == 32 && Is888(layout)) {
    if (layout.MostSignificantFirst) {
      for (int y = 0; y < height; ++y) SwappedRow(sourceRow(y), outRow(y), width);
    } else if (pastCaches) {
      for (int y = 0; y < height; ++y) StreamCopyMasked32(outRow(y), sourceRow(y), static_cast<size_t>(width), 0xFFFFFF);
    } else {
      for (int y = 0; y < height; ++y) PlainRow(sourceRow(y), outRow(y), width);
    }
    return;
  }
  const TPixelMap map(layout);
  if (layout.BitsPerPixel == 16) {
    // Every 16-bit value looked up once in a table.
    std::vector<uint32_t> table(65536);
    for (uint32_t v = 0; v < table.size(); ++v) table[v] = map(v);
    for (int y = 0; y < height; ++y) {
      const uint8_t* source = sourceRow(y);
      uint8_t* row = outRow(y);
      for (int x = 0; x < width; ++x) Store32(row + 4 * x, table[PixelAt(source + 2 * x, 2, layout.MostSignificantFirst)]);
    }
    return;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = sourceRow(y);
    uint8_t* row = outRow(y);
    for (int x = 0; x < width; ++x) Store32(row + 4 * x, map(PixelAt(source + x * bytes, bytes, layout.MostSignificantFirst)));
  }
}
