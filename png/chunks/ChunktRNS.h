#pragma once
// The transparency chunk: one transparent grey or RGB value, or an alpha
// byte per palette entry.

#include <array>

#include "platform/graphics/Colors.h"
#include "png/chunks/Chunk.h"

class TChunktRNS : public TChunk {
  OSTRANE_CLASS(TChunktRNS, TChunk)
 public:
  explicit TChunktRNS(TPNGObject* owner);

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  // The colour (red in the lowest byte) the chunk marks transparent.
  TColor KeyColor() const;
  // Rewrites the chunk so that color is the transparent one.
  void SetKeyColor(TColor color);

  bool FBinaryTransparency = false;
  // The chunk's data bytes from the start, every other byte 255.
  std::array<uint8_t, 256> FAlphaValues;
};
