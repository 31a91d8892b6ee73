#include <cstdio>

#include "PamFile.h"
#include "PngToolCommands.h"
#include "platform/base/Streams.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunktRNS.h"

namespace {

// The cell of column x in a pixel row of bitCount bits per pixel.
unsigned CellAt(const uint8_t* row, int x, int bitCount) {
  const int64_t bit = int64_t{x} * bitCount;
  return (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
}

// Red, green, blue as the pixel buffer shows them; alpha from the alpha
// plane, the palette index's transparency entry, or opaque.
std::vector<uint8_t> RgbaPixels(const TPNGObject& png) {
  const TChunkIHDR& h = png.HeaderChunk();
  const int width = static_cast<int>(h.Header().Width), height = static_cast<int>(h.Header().Height);
  const TChunktRNS* trns = png.Chunks().FirstOfClass<TChunktRNS>();
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = h.Pixels() + int64_t{h.RowBytes()} * (height - 1 - y);
    const uint8_t* alpha = h.AlphaPlane() ? h.AlphaPlane() + int64_t{width} * y : nullptr;
    for (int x = 0; x < width; ++x, out += 4) {
      uint8_t a = 255;
      if (h.BitCount() == 24) {
        out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
      } else {
        const unsigned cell = CellAt(row, x, h.BitCount());
        const RGBQUAD& q = h.BitmapInfo().bmiColors[cell];
        out[0] = q.rgbRed, out[1] = q.rgbGreen, out[2] = q.rgbBlue;
        if (trns && h.Header().ColorType == 3) a = trns->FAlphaValues[cell];
      }
      out[3] = alpha ? alpha[x] : a;
    }
  }
  return rgba;
}

}  // namespace

int DecodeCommand(const TArguments& args) {
  if (args.size() != 2) {
    std::fputs("usage: pngtool decode IN.png OUT.pam\n", stderr);
    return 2;
  }
  TPNGObject png;
  {
    TFileStream in(args[0], fmOpenRead | fmShareDenyWrite);
    png.ReadFromStream(in);
  }
  const TIHDRHeader& h = png.HeaderChunk().Header();
  std::printf("width %u height %u bitdepth %u colortype %u interlace %u\n", h.Width, h.Height, h.BitDepth, h.ColorType,
              h.InterlaceMethod);
  WritePamFile(args[1], static_cast<int>(h.Width), static_cast<int>(h.Height), RgbaPixels(png));
  return 0;
}
