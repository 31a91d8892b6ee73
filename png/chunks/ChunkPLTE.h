#pragma once
// The palette chunk. Its colours live in the header chunk's palette and
// colour table; the chunk keeps only their number.

#include "png/chunks/Chunk.h"

class TChunkPLTE : public TChunk {
  OSTRANE_CLASS(TChunkPLTE, TChunk)
 public:
  explicit TChunkPLTE(TPNGObject* owner) : TChunk(owner, StaticClass()) {}

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  // Colour-table entry index of the header's FBitmapInfo: blue in the lowest
  // byte, then green, red, reserved. EPngError "There is no such palette
  // entry." when index > FEntryCount - 1.
  uint32_t PaletteEntry(int index) const;

  int32_t FEntryCount = 0;
};
