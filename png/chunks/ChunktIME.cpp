#include "png/chunks/ChunktIME.h"

#include "png/ByteOrder.h"

void TChunktIME::CopyFrom(const TChunk& source) {
  if (const auto* other = dynamic_cast<const TChunktIME*>(&source)) {
    FYear = other->FYear;
    FMonth = other->FMonth;
    FDay = other->FDay;
    FHour = other->FHour;
    FMinute = other->FMinute;
    FSecond = other->FSecond;
  }
}

bool TChunktIME::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize == 7) {
    const uint8_t* p = FPayload.get();
    FYear = LoadBigEndian16(p);
    FMonth = p[2];
    FDay = p[3];
    FHour = p[4];
    FMinute = p[5];
    FSecond = p[6];
  }
  return result;
}

bool TChunktIME::WriteChunk(TStream& stream) {
  SetPayloadSize(7);
  uint8_t* p = FPayload.get();
  StoreBigEndian16(p, FYear);
  p[2] = FMonth;
  p[3] = FDay;
  p[4] = FHour;
  p[5] = FMinute;
  p[6] = FSecond;
  return WriteFrame(stream);
}
