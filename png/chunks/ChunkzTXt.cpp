#include "png/chunks/ChunkzTXt.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/Memory.h"
#include "png/PngObject.h"
#include "png/ZlibHelpers.h"

bool TChunkzTXt::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunktEXt::ReadChunk(stream, chunkType, length);
  if (FPayloadSize < 4) return result;
  const uint8_t* data = FPayload.get();
  const uint8_t* end = data + FPayloadSize;
  const uint8_t* zero = std::find(data, end, uint8_t{0});
  FKeyword.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(zero));
  FText.clear();
  if (end - zero < 2 || zero[1] != 0) return result;  // no method byte, or not deflate
  // Beyond MaxInflatedTextBytes the text counts as one that cannot be
  // inflated: it stays empty, like any other broken compressed text.
  std::vector<uint8_t> inflated;
  std::string errorText;
  if (InflateWholeBuffer(zero + 2, static_cast<size_t>(end - zero - 2), inflated, errorText, MaxInflatedTextBytes))
    FText.assign(inflated.begin(), inflated.end());
  return result;
}

bool TChunkzTXt::WriteChunk(TStream& stream) {
  if (FText.empty()) FText = " ";
  std::vector<uint8_t> compressed;
  std::string errorText;
  const int level = FPngObject ? FPngObject->CompressionLevel() : Z_DEFAULT_COMPRESSION;
  if (!DeflateWholeBuffer(reinterpret_cast<const uint8_t*>(FText.data()), FText.size(), level, compressed, errorText))
    return false;
  const uint64_t size = CheckedAdd(CheckedAdd(FKeyword.size(), 2), compressed.size());
  if (size > INT32_MAX) return false;
  SetPayloadSize(static_cast<int32_t>(size));
  uint8_t* p = FPayload.get();
  std::memcpy(p, FKeyword.data(), FKeyword.size());
  p[FKeyword.size()] = 0;
  p[FKeyword.size() + 1] = 0;
  std::memcpy(p + FKeyword.size() + 2, compressed.data(), compressed.size());
  return WriteFrame(stream);
}
