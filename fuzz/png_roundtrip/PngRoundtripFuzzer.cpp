// Loads any bytes as a PNG file, draws what was loaded (in its size, and
// stretched into a reversed rectangle), saves it with the other interlace
// method and every filter, and loads that again: a file the codec wrote
// must load, with the same cells and alpha as the image it came from.

#include <cstddef>
#include <cstdint>

#include "fuzz/PngInputLimit.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkgAMA.h"

namespace {

void Draw(TPNGObject& png) {
  TBitmap bitmap;
  bitmap.SetSize(png.Width(), png.Height());
  bitmap.Canvas().Draw(0, 0, png);
  TBitmap small;
  small.SetSize(7, 5);
  png.DrawOnCanvas(small.Canvas(), RECT{7, 5, 0, 0});
}

// The image data is decoded with the gamma table of the chunks before it,
// the encoder maps back with the final one: they agree unless a gamma chunk
// follows the image data or there are several.
bool GammaRoundTrips(const TPNGObject& png) {
  int gammas = 0;
  bool dataSeen = false, gammaAfterData = false;
  for (uint32_t i = 0; i < png.Chunks().SlotCount(); ++i) {
    const TChunk* chunk = png.Chunks().ChunkAt(i);
    if (chunk->Is<TChunkIDAT>()) dataSeen = true;
    if (chunk->Is<TChunkgAMA>()) ++gammas, gammaAfterData |= dataSeen;
  }
  return gammas <= 1 && !gammaAfterData;
}

bool SameImage(const TPNGObject& a, const TPNGObject& b) {
  const TChunkIHDR& ha = a.HeaderChunk();
  const TChunkIHDR& hb = b.HeaderChunk();
  if (ha.Header().Width != hb.Header().Width || ha.Header().Height != hb.Header().Height ||
      ha.BitCount() != hb.BitCount())
    return false;
  const int bits = ha.BitCount();
  for (int y = 0; y < static_cast<int>(ha.Header().Height); ++y) {
    const uint8_t *ra = a.PixelRow(y), *rb = b.PixelRow(y);
    for (int64_t x = 0; x < ha.Header().Width; ++x) {
      const int64_t bit = x * bits;
      const unsigned mask = bits >= 8 ? 0xFF : ((1u << bits) - 1) << (8 - bits - bit % 8);
      for (int64_t i = bit / 8; i < (bit + bits + 7) / 8; ++i)
        if ((ra[i] & mask) != (rb[i] & mask)) return false;
      if (a.AlphaRow(y) && a.AlphaRow(y)[x] != b.AlphaRow(y)[x]) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (PngCodecStartup(), true);
  static_cast<void>(started);
  TPNGObject png;
  bool loaded = false;
  try {
    TByteViewStream in(data, static_cast<int64_t>(size));
    png.ReadFromStream(in);
    loaded = true;
  } catch (const Exception&) {
  }
  if (TooCostlyToExercise(png, uint64_t{1} << 22)) return 0;
  try {
    Draw(png);
  } catch (const Exception&) {
  }
  TMemoryStream written;
  try {
    png.SetInterlaceMethod(png.InterlaceMethod() == 0 ? 1 : 0);
    png.SetFilters(0x1F);
    // Every other input is written in small pieces on the save workers.
    if (size % 2) {
      png.SetDeflatePieceBytes(1024);
      png.SetDeflatePiecesFrom(0);
    }
    png.WriteToStream(written);
  } catch (const Exception&) {
    return 0;
  }
  if (!loaded || !png.HasHeader() || !GammaRoundTrips(png)) return 0;
  // The first load inflated whole where it could; this one streams.
  TPNGObject again;
  again.SetWholeInflateLimit(0);
  written.SetPosition(0);
  again.ReadFromStream(written);  // what the codec wrote must load
  if (!SameImage(png, again)) __builtin_trap();
  return 0;
}
