// Decoding of one icon image as the resource keeps it.

#include <algorithm>

#include "platform/resources/ByteReader.h"
#include "platform/resources/Icons.h"

using namespace ostrane_resources;

namespace {

constexpr int MaxIconSide = 256;
TPngIconReader PngIconReader = nullptr;
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const uint8_t> data) {
  return data.size() >= sizeof PngSignature && std::equal(PngSignature, PngSignature + 8, data.begin());
}

// A 32-bit DIB whose height counts the colour rows and the mask rows, both
// bottom-up. When no pixel carries alpha the mask gives it.
std::optional<TIconImage> DecodeDib(std::span<const uint8_t> data) {
  TByteReader dib(data);
  auto headerSize = dib.U32(0);
  auto width = dib.U32(4);
  auto doubleHeight = dib.U32(8);
  auto planes = dib.U16(12);
  auto bitCount = dib.U16(14);
  auto compression = dib.U32(16);
  if (!headerSize || *headerSize < 40 || !width || !doubleHeight || !planes || !bitCount || !compression)
    return std::nullopt;
  const uint32_t w = *width, h = *doubleHeight / 2;
  if (w == 0 || w > MaxIconSide || h == 0 || h > MaxIconSide || *doubleHeight % 2 != 0) return std::nullopt;
  if (*bitCount != 32 || *compression != BI_RGB || *planes != 1) return std::nullopt;
  const uint64_t colourRow = uint64_t{w} * 4, maskRow = DibRowBytes(w, 1);
  auto colour = dib.Sub(*headerSize, colourRow * h);
  auto mask = dib.Sub(*headerSize + colourRow * h, maskRow * h);
  if (!colour || !mask) return std::nullopt;
  TIconImage image{static_cast<int>(w), static_cast<int>(h), std::vector<uint8_t>(colourRow * h)};
  bool anyAlpha = false;
  for (uint32_t y = 0; y < h; ++y) {
    auto row = colour->Bytes().subspan((h - 1 - y) * colourRow, colourRow);
    std::copy(row.begin(), row.end(), image.Bgra.begin() + y * colourRow);
    for (uint32_t x = 0; x < w; ++x) anyAlpha |= row[x * 4 + 3] != 0;
  }
  if (!anyAlpha) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t bits = mask->Bytes()[(h - 1 - y) * maskRow + x / 8];
        image.Bgra[y * colourRow + x * 4 + 3] = (bits & (0x80 >> (x % 8))) ? 0 : 255;
      }
  }
  return image;
}

}  // namespace

void RegisterPngIconReader(TPngIconReader reader) { PngIconReader = reader; }

std::optional<TIconImage> DecodeIconImage(std::span<const uint8_t> data) {
  if (IsPng(data)) return PngIconReader ? PngIconReader(data) : std::nullopt;
  return DecodeDib(data);
}
