#pragma once
// Small writers and pixel probes for the graphic format tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

// Little-endian byte building.
class TBytesWriter {
 public:
  TBytesWriter& U8(uint8_t v) {
    FBytes.push_back(v);
    return *this;
  }
  TBytesWriter& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  TBytesWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TBytesWriter& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  TBytesWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  TBytesWriter& Bytes(const std::vector<uint8_t>& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  TBytesWriter& Zeros(size_t count) {
    FBytes.insert(FBytes.end(), count, 0);
    return *this;
  }
  size_t Size() const { return FBytes.size(); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  const std::vector<uint8_t>& Result() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// A white 32-bit bitmap to draw on.
inline void WhiteCanvas(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(width, height);
}

// The pixel at (x, y) as 0xRRGGBB.
inline uint32_t PixelOf(TBitmap& bitmap, int x, int y) {
  const auto* p = static_cast<const uint8_t*>(bitmap.ScanLine(y)) + 4 * x;
  return (p[2] << 16) | (p[1] << 8) | p[0];
}

// A packed 24-bit bottom-up DIB (header and bits) of width x height, with
// the pixels given top-down as 0xRRGGBB.
inline std::vector<uint8_t> PackedDib24(int width, int height, const std::vector<uint32_t>& topDown) {
  TBytesWriter w;
  w.U32(40).I32(width).I32(height).U16(1).U16(24).U32(0).U32(0).I32(0).I32(0).U32(0).U32(0);
  size_t rowBytes = (width * 3 + 3) / 4 * 4;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t c = topDown[y * width + x];
      w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8(c >> 16);
    }
    w.Zeros(rowBytes - width * 3);
  }
  return w.Result();
}
