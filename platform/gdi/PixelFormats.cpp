// Row readers and writers for every pixel format, colour matching and the
// small pixel helpers drawing code uses.

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/base/StreamingRows.h"
#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {

constexpr std::array<DWORD, 3> Masks555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<DWORD, 3> Masks888{0xFF0000, 0x00FF00, 0x0000FF};

// Brings a channel value of one bit width to another: dropping low bits when
// narrowing, repeating the bits when widening (so 5-bit 31 becomes 255).
uint32_t Rescale(uint32_t value, int from, int to) {
  if (to <= from) return value >> (from - to);
  uint32_t result = 0;
  for (int pos = to - from; pos > -from; pos -= from) result |= pos >= 0 ? value << pos : value >> -pos;
  return result & ((1u << to) - 1);
}

void ChannelGeometry(const TPixelLayout& layout, std::array<int, 3>& shift, std::array<int, 3>& width) {
  for (int c = 0; c < 3; ++c) {
    DWORD mask = layout.Masks[c];
    shift[c] = mask ? std::countr_zero(mask) : 0;
    width[c] = std::popcount(mask);
  }
}

template <int Bits>
uint32_t LoadValueOf(const uint8_t* row, int64_t x) {
  switch (Bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
      const uint8_t* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
  }
}

template <int Bits>
void StoreValueOf(uint8_t* row, int64_t x, uint32_t value) {
  switch (Bits) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      return;
    }
    case 4: {
      uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? ((byte & 0xF0) | (value & 0xF)) : ((byte & 0x0F) | ((value & 0xF) << 4));
      return;
    }
    case 8:
      row[x] = static_cast<uint8_t>(value);
      return;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      return;
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      return;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// Calls f with the pixel depth as a compile-time constant, so that the
// per-pixel loops of each depth are compiled on their own.
template <class F>
void WithDepth(int bitsPerPixel, F f) {
  switch (bitsPerPixel) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    case 8:
      return f(std::integral_constant<int, 8>{});
    case 16:
      return f(std::integral_constant<int, 16>{});
    case 24:
      return f(std::integral_constant<int, 24>{});
    default:
      return f(std::integral_constant<int, 32>{});
  }
}

uint32_t LoadValue(const uint8_t* row, int64_t x, int bitsPerPixel) {
  uint32_t value = 0;
  WithDepth(bitsPerPixel, [&](auto bits) { value = LoadValueOf<bits()>(row, x); });
  return value;
}

void StoreValue(uint8_t* row, int64_t x, int bitsPerPixel, uint32_t value) {
  WithDepth(bitsPerPixel, [&](auto bits) { StoreValueOf<bits()>(row, x, value); });
}

}  // namespace

// ---- Layouts

bool TPixelLayout::Monochrome() const {
  return BitsPerPixel == 1 && Colors.size() == 2 && PixelColor(Colors[0]) == 0 && PixelColor(Colors[1]) == 0xFFFFFF;
}

bool operator==(const TPixelLayout& a, const TPixelLayout& b) {
  if (a.BitsPerPixel != b.BitsPerPixel) return false;
  if (a.BitsPerPixel == 16 || a.BitsPerPixel == 32) return a.Masks == b.Masks;
  if (!a.Indexed()) return true;
  if (a.Colors.size() != b.Colors.size()) return false;
  for (size_t i = 0; i < a.Colors.size(); ++i) {
    if (PixelColor(a.Colors[i]) != PixelColor(b.Colors[i])) return false;
  }
  return true;
}

std::vector<RGBQUAD> ColorTableOf(const std::vector<PALETTEENTRY>& entries, size_t count) {
  std::vector<RGBQUAD> table(std::min(count, entries.size()));
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  return table;
}

TPixelLayout MonochromeLayout() {
  TPixelLayout layout;
  layout.BitsPerPixel = 1;
  layout.Colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return layout;
}

TPixelLayout StandardLayout(int bitsPerPixel) {
  TPixelLayout layout;
  layout.BitsPerPixel = bitsPerPixel;
  if (bitsPerPixel == 1) return MonochromeLayout();
  if (bitsPerPixel <= 8) layout.Colors = ColorTableOf(HalftoneEntries(), size_t{1} << bitsPerPixel);
  layout.Masks = bitsPerPixel == 16 ? Masks555 : Masks888;
  return layout;
}

bool ValidBitsPerPixel(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

bool ValidMasks(const std::array<DWORD, 3>& masks, int bitsPerPixel) {
  uint64_t limit = (uint64_t{1} << bitsPerPixel) - 1;
  DWORD seen = 0;
  for (DWORD mask : masks) {
    if (mask == 0 || mask > limit || (seen & mask)) return false;
    DWORD low = mask >> std::countr_zero(mask);
    if ((low & (low + 1)) != 0) return false;  // not one run of bits
    seen |= mask;
  }
  return true;
}

int NearestIndex(const std::vector<RGBQUAD>& table, uint32_t color) {
  int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  int best = 0;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < table.size(); ++i) {
    int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

// ---- Reading

TRowReader::TRowReader(const TPixelLayout& layout) : FBitsPerPixel(layout.BitsPerPixel) {
  ChannelGeometry(layout, FShift, FWidth);
  FStandard32 = layout.BitsPerPixel == 32 && layout.Masks == Masks888;
  FColors.fill(0);
  for (size_t i = 0; i < layout.Colors.size() && i < FColors.size(); ++i) FColors[i] = PixelColor(layout.Colors[i]);
}

uint32_t TRowReader::ColorOfValue(uint32_t value) const {
  if (FBitsPerPixel <= 8) return FColors[value & 0xFF];
  if (FBitsPerPixel == 24 || FStandard32) return value & 0xFFFFFF;
  uint32_t color = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t channel = (value >> FShift[c]) & ((uint64_t{1} << FWidth[c]) - 1);
    color |= Rescale(channel, FWidth[c], 8) << (16 - 8 * c);
  }
  return color;
}

void TRowReader::ReadValues(const uint8_t* row, int64_t x, int count, uint32_t* values) const {
  WithDepth(FBitsPerPixel, [&](auto bits) {
    for (int i = 0; i < count; ++i) values[i] = LoadValueOf<bits()>(row, x + i);
  });
}

void TRowReader::ReadColors(const uint8_t* row, int64_t x, int count, uint32_t* colors) const {
  if (FBitsPerPixel == 24) {
    const uint8_t* p = row + 3 * x;
    for (int i = 0; i < count; ++i, p += 3) colors[i] = p[0] | (p[1] << 8) | (p[2] << 16);
    return;
  }
  if (FStandard32) {
    const uint8_t* p = row + 4 * x;
    for (int i = 0; i < count; ++i, p += 4) colors[i] = p[0] | (p[1] << 8) | (p[2] << 16);
    return;
  }
  if (FBitsPerPixel <= 8) {
    WithDepth(FBitsPerPixel, [&](auto bits) {
      for (int i = 0; i < count; ++i) colors[i] = FColors[LoadValueOf<bits()>(row, x + i)];
    });
    return;
  }
  for (int i = 0; i < count; ++i) colors[i] = ColorOfValue(LoadValue(row, x + i, FBitsPerPixel));
}

// ---- Writing

TRowWriter::TRowWriter(const TPixelLayout& layout) : FBitsPerPixel(layout.BitsPerPixel), FTable(layout.Colors) {
  ChannelGeometry(layout, FShift, FWidth);
  FStandard32 = layout.BitsPerPixel == 32 && layout.Masks == Masks888;
}

uint32_t TRowWriter::ValueOf(uint32_t color) {
  color &= 0xFFFFFF;
  if (FBitsPerPixel <= 8) {
    TCacheEntry& entry = FCache[(color * 2654435761u) >> 22];
    if (entry.Color != color) entry = TCacheEntry{color, static_cast<uint32_t>(NearestIndex(FTable, color))};
    return entry.Value;
  }
  if (FBitsPerPixel == 24 || FStandard32) return color;
  uint32_t value = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t channel = (color >> (16 - 8 * c)) & 0xFF;
    value |= Rescale(channel, 8, FWidth[c]) << FShift[c];
  }
  return value;
}

void TRowWriter::WriteValues(uint8_t* row, int64_t x, int count, const uint32_t* values) const {
  WithDepth(FBitsPerPixel, [&](auto bits) {
    for (int i = 0; i < count; ++i) StoreValueOf<bits()>(row, x + i, values[i]);
  });
}

void TRowWriter::WriteColors(uint8_t* row, int64_t x, int count, const uint32_t* colors) {
  if (FBitsPerPixel == 24) {
    uint8_t* p = row + 3 * x;
    for (int i = 0; i < count; ++i, p += 3) {
      p[0] = static_cast<uint8_t>(colors[i]);
      p[1] = static_cast<uint8_t>(colors[i] >> 8);
      p[2] = static_cast<uint8_t>(colors[i] >> 16);
    }
    return;
  }
  if (FStandard32) {
    for (int i = 0; i < count; ++i) StoreValueOf<32>(row, x + i, colors[i] & 0xFFFFFF);
    return;
  }
  for (int i = 0; i < count; ++i) StoreValue(row, x + i, FBitsPerPixel, ValueOf(colors[i]));
}

// ---- Pixel helpers

namespace {

// Fills columns x0 .. x1 - 1 of a row with one stored value.
void FillValues(uint8_t* row, int bitsPerPixel, int x0, int x1, uint32_t value) {
  if (bitsPerPixel < 8) {
    // Whole bytes in the middle take a repeated byte; the partial bytes at
    // the ends keep their other pixels.
    int perByte = 8 / bitsPerPixel;
    uint8_t pattern = bitsPerPixel == 1 ? (value & 1 ? 0xFF : 0x00) : static_cast<uint8_t>((value & 0xF) * 0x11);
    int x = x0;
    for (; x < x1 && x % perByte; ++x) StoreValue(row, x, bitsPerPixel, value);
    int wholeBytes = (x1 - x) / perByte;
    std::memset(row + x / perByte, pattern, static_cast<size_t>(wholeBytes));
    for (x += wholeBytes * perByte; x < x1; ++x) StoreValue(row, x, bitsPerPixel, value);
    return;
  }
  size_t bytes = static_cast<size_t>(bitsPerPixel / 8);
  uint8_t* span = row + static_cast<size_t>(x0) * bytes;
  size_t count = static_cast<size_t>(x1 - x0);
  if (bitsPerPixel == 8) {
    std::memset(span, static_cast<int>(value & 0xFF), count);
    return;
  }
  // A few pixels one by one, then the bytes repeat with the pixel's
  // period, so copies of the filled part fill the rest at memory speed.
  size_t done = std::min<size_t>(count, 64);
  for (size_t i = 0; i < done; ++i) StoreValue(span, static_cast<int64_t>(i), bitsPerPixel, value);
  size_t total = count * bytes;
  for (size_t filled = done * bytes; filled < total;) {
    size_t n = std::min(filled, total - filled);
    std::memcpy(span + filled, span, n);
    filled += n;
  }
}

}  // namespace

uint32_t StoredValueOf(const TPixelLayout& layout, COLORREF color) {
  uint32_t pixel = PixelColor(color);
  if (layout.BitsPerPixel == 24 || (layout.BitsPerPixel == 32 && layout.Masks == Masks888)) return pixel;
  return TRowWriter(layout).ValueOf(pixel);
}

void FillRows(TSurface& surface, int y0, int y1, int x0, int x1, COLORREF color) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, surface.Height);
  x0 = std::max(x0, 0);
  x1 = std::min(x1, surface.Width);
  if (x0 >= x1 || y0 >= y1) return;
  uint32_t value = StoredValueOf(surface.Layout, color);
  const int bits = surface.Layout.BitsPerPixel;
  FillValues(surface.Row(y0), bits, x0, x1, value);
  if (bits < 8) {
    for (int y = y0 + 1; y < y1; ++y) FillValues(surface.Row(y), bits, x0, x1, value);
    return;
  }
  // Every other row is a copy of the first.
  size_t offset = static_cast<size_t>(x0) * static_cast<size_t>(bits / 8);
  size_t bytes = static_cast<size_t>(x1 - x0) * static_cast<size_t>(bits / 8);
  const uint8_t* first = surface.Row(y0) + offset;
  if (bytes * static_cast<size_t>(y1 - y0) < kStreamingBytes) {
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(surface.Row(y) + offset, first, bytes);
    return;
  }
  for (int y = y0 + 1; y < y1; ++y) StreamCopy(surface.Row(y) + offset, first, bytes);
  FinishStreaming();
}

void FillSpan(TSurface& surface, int y, int x0, int x1, COLORREF color) { FillRows(surface, y, y + 1, x0, x1, color); }

void SetPixelColor(TSurface& surface, int x, int y, COLORREF color) {
  if (x < 0 || y < 0 || x >= surface.Width || y >= surface.Height) return;
  TRowWriter writer(surface.Layout);
  uint32_t value = writer.ValueOf(PixelColor(color));
  writer.WriteValues(surface.Row(y), x, 1, &value);
}

COLORREF GetPixelColor(const TSurface& surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface.Width || y >= surface.Height) return CLR_INVALID;
  uint32_t color;
  TRowReader(surface.Layout).ReadColors(surface.Row(y), x, 1, &color);
  return ColorOfPixel(color);
}

}  // namespace Gdi
