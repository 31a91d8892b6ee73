#include "png/chunks/ChunkpHYs.h"

#include "png/ByteOrder.h"

void TChunkpHYs::CopyFrom(const TChunk& source) {
  if (const auto* other = dynamic_cast<const TChunkpHYs*>(&source)) {
    FPixelsPerUnitX = other->FPixelsPerUnitX;
    FPixelsPerUnitY = other->FPixelsPerUnitY;
    FUnitSpecifier = other->FUnitSpecifier;
  }
}

bool TChunkpHYs::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize == 9) {
    FPixelsPerUnitX = LoadBigEndian32(FPayload.get());
    FPixelsPerUnitY = LoadBigEndian32(FPayload.get() + 4);
    FUnitSpecifier = FPayload[8];
  }
  return result;
}

bool TChunkpHYs::WriteChunk(TStream& stream) {
  SetPayloadSize(9);
  StoreBigEndian32(FPayload.get(), FPixelsPerUnitX);
  StoreBigEndian32(FPayload.get() + 4, FPixelsPerUnitY);
  FPayload[8] = FUnitSpecifier;
  return WriteFrame(stream);
}
