#include "png/chunks/ChunkPLTE.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"

void TChunkPLTE::CopyFrom(const TChunk& source) {
  const auto* other = dynamic_cast<const TChunkPLTE*>(&source);
  if (!other) RaisePngError<EPngError>(PngText::SChunksNotCompatible);
  FEntryCount = other->FEntryCount;
}

bool TChunkPLTE::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize % 3 != 0 || FPayloadSize / 3 > 256) RaisePngError<EPNGInvalidPalette>(PngText::SInvalidPalette);
  FEntryCount = FPayloadSize / 3;
  const TGammaTable& gamma = FPngObject->GammaTable();
  LOGPALETTE logical;
  logical.palVersion = 0x300;
  logical.palNumEntries = static_cast<WORD>(FEntryCount);
  for (int i = 0; i < FEntryCount; ++i) {
    const uint8_t* rgb = FPayload.get() + 3 * i;
    logical.palPalEntry[i] = PALETTEENTRY{gamma[rgb[0]], gamma[rgb[1]], gamma[rgb[2]], 0};
  }
  // An RGB image's palette is only a suggestion: the header has no colour
  // table to put it in.
  if (!OwnerHeader().UsesPalette()) return result;
  const HPALETTE palette = CreatePalette(&logical);
  if (palette) FPngObject->AdoptPalette(palette);
  return result;
}

bool TChunkPLTE::WriteChunk(TStream& stream) {
  const TChunkIHDR& header = OwnerHeader();
  if (FEntryCount == 0) FEntryCount = static_cast<int32_t>(header.BitmapInfo().bmiHeader.biClrUsed);
  const int count = std::clamp<int32_t>(FEntryCount, 0, 256);
  SetPayloadSize(3 * count);
  PALETTEENTRY entries[256] = {};
  if (header.PaletteHandle()) GetPaletteEntries(header.PaletteHandle(), 0, 256, entries);
  const TGammaTable& inverse = FPngObject->InverseGammaTable();
  for (int i = 0; i < count; ++i) {
    uint8_t* rgb = FPayload.get() + 3 * i;
    rgb[0] = inverse[entries[i].peRed];
    rgb[1] = inverse[entries[i].peGreen];
    rgb[2] = inverse[entries[i].peBlue];
  }
  return WriteFrame(stream);
}

uint32_t TChunkPLTE::PaletteEntry(int index) const {
  if (index < 0 || index > FEntryCount - 1 || index > 255) RaisePngError<EPngError>(PngText::SNoSuchPaletteEntry);
  const RGBQUAD& q = OwnerHeader().BitmapInfo().bmiColors[index];
  return uint32_t{q.rgbBlue} | (uint32_t{q.rgbGreen} << 8) | (uint32_t{q.rgbRed} << 16) |
         (uint32_t{q.rgbReserved} << 24);
}
