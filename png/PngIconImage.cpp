#include "png/PngIconImage.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/resources/ByteReader.h"
#include "png/PngObject.h"

using namespace ostrane_resources;

namespace {

constexpr uint32_t MaxIconSide = 256;

// Width and height from the header chunk, big-endian right after the
// signature and the chunk's length and type (PNG standard, 11.2.2).
bool SizeFits(std::span<const uint8_t> data) {
  if (data.size() < 24) return false;
  auto be32 = [&](size_t at) {
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
  };
  const uint32_t width = be32(16), height = be32(20);
  return width >= 1 && width <= MaxIconSide && height >= 1 && height <= MaxIconSide;
}

TIconImage ImageOf(const TPNGObject& png) {
  TIconImage image{png.ImageWidth(), png.ImageHeight(), {}};
  image.Bgra.resize(static_cast<size_t>(image.Width) * image.Height * 4);
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* alpha = png.AlphaRow(y);
    for (int x = 0; x < image.Width; ++x) {
      const TColor colour = png.GetPixelColor(x, y);
      uint8_t* p = &image.Bgra[(static_cast<size_t>(y) * image.Width + x) * 4];
      p[0] = static_cast<uint8_t>(colour >> 16);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour);
      p[3] = alpha ? alpha[x] : 255;
    }
  }
  return image;
}

}  // namespace

std::optional<TIconImage> ReadPngIconImage(std::span<const uint8_t> data) {
  if (!SizeFits(data)) return std::nullopt;
  try {
    TPNGObject png;
    TByteViewStream stream(data.data(), static_cast<int64_t>(data.size()));
    png.ReadFromStream(stream);
    if (png.IsEmpty()) return std::nullopt;
    return ImageOf(png);
  } catch (const Exception&) {
    return std::nullopt;
  }
}
