#include "png/chunks/ChunktEXt.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Memory.h"

void TChunktEXt::CopyFrom(const TChunk& source) {
  if (const auto* other = dynamic_cast<const TChunktEXt*>(&source)) {
    FKeyword = other->FKeyword;
    FText = other->FText;
  }
}

bool TChunktEXt::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize >= 3) {
    const char* data = reinterpret_cast<const char*>(FPayload.get());
    const char* end = data + FPayloadSize;
    const char* zero = std::find(data, end, '\0');
    FKeyword.assign(data, zero);
    FText = zero == end ? std::string() : std::string(zero + 1, end);
  }
  return result;
}

bool TChunktEXt::WriteChunk(TStream& stream) {
  const uint64_t size = CheckedAdd(CheckedAdd(FKeyword.size(), 1), FText.size());
  if (size > INT32_MAX) return false;
  SetPayloadSize(static_cast<int32_t>(size));
  uint8_t* p = FPayload.get();
  std::memcpy(p, FKeyword.data(), FKeyword.size());
  p[FKeyword.size()] = 0;
  std::memcpy(p + FKeyword.size() + 1, FText.data(), FText.size());
  return WriteFrame(stream);
}
