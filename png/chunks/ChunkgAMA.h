#pragma once
// The gamma chunk: gamma x 100000 in its 4-byte payload; reading it
// recomputes the owner's gamma tables.

#include <cstdint>

#include "png/chunks/Chunk.h"

class TChunkgAMA : public TChunk {
  OSTRANE_CLASS(TChunkgAMA, TChunk)
 public:
  explicit TChunkgAMA(TPNGObject* owner);

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;

  // The payload's big-endian value; a payload of another size than 4 is
  // reset to the value 1.
  uint32_t GammaValue();
  void SetGammaValue(uint32_t value);
  // base^exponent with 0^0 = 1 and 0^e = 0.
  static double GammaPower(double base, double exponent);
};
