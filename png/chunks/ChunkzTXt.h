#pragma once
// The compressed text chunk: keyword, zero byte, method byte 0, zlib stream
// of the text.

#include <cstddef>

#include "png/chunks/ChunktEXt.h"

// A compressed text that would inflate beyond this is treated as one that
// cannot be inflated: a few kilobytes of file must not claim gigabytes.
inline constexpr size_t MaxInflatedTextBytes = size_t{8} << 20;

class TChunkzTXt : public TChunktEXt {
  OSTRANE_CLASS(TChunkzTXt, TChunktEXt)
 public:
  explicit TChunkzTXt(TPNGObject* owner) : TChunktEXt(owner, StaticClass()) {}

  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  // False, and nothing written, when the text cannot be deflated.
  bool WriteChunk(TStream& stream) override;
};
