#pragma once
// The time chunk: last modification time, kept as read (not validated).

#include <cstdint>

#include "png/chunks/Chunk.h"

class TChunktIME : public TChunk {
  OSTRANE_CLASS(TChunktIME, TChunk)
 public:
  explicit TChunktIME(TPNGObject* owner) : TChunk(owner, StaticClass()) {}

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  uint16_t FYear = 0;
  uint8_t FMonth = 0;
  uint8_t FDay = 0;
  uint8_t FHour = 0;
  uint8_t FMinute = 0;
  uint8_t FSecond = 0;
};
