#pragma once
// The physical pixel size chunk.

#include <cstdint>

#include "png/chunks/Chunk.h"

class TChunkpHYs : public TChunk {
  OSTRANE_CLASS(TChunkpHYs, TChunk)
 public:
  explicit TChunkpHYs(TPNGObject* owner) : TChunk(owner, StaticClass()) {}

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  uint32_t FPixelsPerUnitX = 0;
  uint32_t FPixelsPerUnitY = 0;
  uint8_t FUnitSpecifier = 0;
};
