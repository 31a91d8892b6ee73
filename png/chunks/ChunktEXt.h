#pragma once
// The text chunk: keyword, zero byte, text; both plain byte strings.

#include <string>

#include "png/chunks/Chunk.h"

class TChunktEXt : public TChunk {
  OSTRANE_CLASS(TChunktEXt, TChunk)
 public:
  explicit TChunktEXt(TPNGObject* owner) : TChunk(owner, StaticClass()) {}

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  std::string FKeyword;
  std::string FText;

 protected:
  TChunktEXt(TPNGObject* owner, const TClassInfo& cls) : TChunk(owner, cls) {}
};
