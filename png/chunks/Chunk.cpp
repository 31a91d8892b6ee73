#include "png/chunks/Chunk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/Crc32.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"

std::string_view ChunkNameText(const TChunkName& name) {
  const auto* text = reinterpret_cast<const char*>(name.data());
  return std::string_view(text, std::find(name.begin(), name.end(), 0) - name.begin());
}

TChunkName MakeChunkName(std::string_view text) {
  TChunkName name{};
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 4), name.begin());
  return name;
}

TChunk::TChunk(TPNGObject* owner, const TClassInfo& cls) : FPngObject(owner) {
  const std::string type = ClassChunkType(cls);
  if (type.size() == 4) FChunkType = MakeChunkName(type);
  SetPayloadSize(0);
}

std::string TChunk::ClassChunkType(const TClassInfo& cls) {
  const std::string_view name = cls.Name();
  return name.size() > 6 ? std::string(name.substr(6)) : std::string();
}

void TChunk::CopyFrom(const TChunk& source) {
  FChunkType = source.FChunkType;
  SetPayloadSize(source.FPayloadSize);
  if (FPayloadSize > 0) std::memcpy(FPayload.get(), source.FPayload.get(), FPayloadSize);
}

bool TChunk::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  // A chunk that runs past the end of the stream is a file cut short, told
  // before the payload claims memory the stream cannot deliver.
  const int64_t size = std::max<int64_t>(length, 0);
  if (stream.Remaining() < size + 4) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  SetPayloadSize(static_cast<int32_t>(size));
  if (size > 0 && stream.Read(FPayload.get(), size) != size)
    RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  uint8_t crcBytes[4];
  if (stream.Read(crcBytes, 4) != 4) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  if (LoadBigEndian32(crcBytes) != ChunkCrc(chunkType.data(), FPayload.get(), static_cast<size_t>(FPayloadSize)))
    RaisePngError<EPngInvalidCRC>(PngText::SInvalidCRC);
  return true;
}

bool TChunk::WriteChunk(TStream& stream) { return WriteFrame(stream); }

bool TChunk::WriteFrame(TStream& stream) {
  uint8_t frame[8];
  StoreBigEndian32(frame, static_cast<uint32_t>(FPayloadSize));
  std::memcpy(frame + 4, FChunkType.data(), 4);
  // Write results are checked: a short write (a full disk) raises
  // EWriteError instead of leaving a truncated file that looks saved.
  stream.WriteBuffer(frame, 8);
  if (FPayloadSize > 0) stream.WriteBuffer(FPayload.get(), FPayloadSize);
  uint8_t crc[4];
  StoreBigEndian32(crc, ChunkCrc(FChunkType.data(), FPayload.get(), static_cast<size_t>(FPayloadSize)));
  stream.WriteBuffer(crc, 4);
  return true;
}

void TChunk::SetPayloadSize(int32_t size) {
  const int32_t newSize = std::max<int32_t>(size, 0);
  void* grown = std::realloc(FPayload.get(), CheckedAdd(static_cast<uint64_t>(newSize), 1));
  if (!grown) throw EOutOfMemory(RtlText::SOutOfMemory);
  static_cast<void>(FPayload.release());
  FPayload.reset(static_cast<uint8_t*>(grown));
  FPayloadSize = newSize;
}

TChunkIHDR& TChunk::OwnerHeader() const {
  TChunk* first = FPngObject ? FPngObject->Chunks().ChunkAt(0) : nullptr;
  return ClassCast<TChunkIHDR>(first);
}
