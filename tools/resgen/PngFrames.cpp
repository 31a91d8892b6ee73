#include "tools/resgen/PngFrames.h"

#include <cstring>

#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"

namespace ostrane_resgen {
namespace {

void FillBitmap(TBitmap& bitmap, const TIconImage& image) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(image.Width, image.Height);
  for (int y = 0; y < image.Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    const uint8_t* source = image.Bgra.data() + static_cast<size_t>(y) * image.Width * 4;
    for (int x = 0; x < image.Width; ++x) std::memcpy(row + 3 * x, source + 4 * x, 3);
  }
}

// RGB and RGB with alpha share the 24-bit pixel rows; the alpha plane is
// added beside them.
void AddAlphaPlane(TPNGObject& png, const TIconImage& image) {
  TChunkIHDR& header = png.HeaderChunk();
  header.AddAlphaPlane();
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      png.AlphaRow(y)[x] = image.Bgra[(static_cast<size_t>(y) * image.Width + x) * 4 + 3];
}

}  // namespace

TBytes EncodePngIconImage(const TIconImage& image) {
  TBitmap bitmap;
  FillBitmap(bitmap, image);
  TPNGObject png;
  png.CopyFrom(&bitmap);
  AddAlphaPlane(png, image);
  png.SetCompressionLevel(9);
  TMemoryStream stream;
  png.WriteToStream(stream);
  return stream.TakeBytes();
}

}  // namespace ostrane_resgen
