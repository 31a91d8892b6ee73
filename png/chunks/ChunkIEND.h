#pragma once
// The end chunk: no data and no behaviour of its own.

#include "png/chunks/Chunk.h"

class TChunkIEND : public TChunk {
  OSTRANE_CLASS(TChunkIEND, TChunk)
 public:
  explicit TChunkIEND(TPNGObject* owner) : TChunk(owner, StaticClass()) {}
};
