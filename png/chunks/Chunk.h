#pragma once
// The chunk base class: one chunk of a PNG file with its type and data,
// read and written in the standard frame (length, type, data, CRC).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/ClassInfo.h"
#include "platform/base/Memory.h"

class TStream;
class TPNGObject;
class TChunkIHDR;
class TChunk;

// The four type bytes as they stand in the file.
using TChunkName = std::array<uint8_t, 4>;
// The type read as text up to its first zero byte.
std::string_view ChunkNameText(const TChunkName& name);
TChunkName MakeChunkName(std::string_view text);

// "class of TChunk": constructs a chunk of the referenced class for an owner.
using TChunkClass = TClassRef<TChunk, TPNGObject*>;

class TChunk : public TObject {
  OSTRANE_CLASS(TChunk, TObject)
 public:
  explicit TChunk(TPNGObject* owner) : TChunk(owner, StaticClass()) {}
  ~TChunk() override = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // The class name from its seventh character on ("TChunkIHDR" gives
  // "IHDR"); empty for TChunk itself.
  static std::string ClassChunkType(const TClassInfo& cls);
  std::string ClassChunkType() const { return ClassChunkType(ClassType()); }

  // Copies the type and the data bytes.
  virtual void CopyFrom(const TChunk& source);
  // Reads length data bytes and the CRC that follows them; raises
  // EPngInvalidCRC on a mismatch. The stream stands at the first data byte.
  virtual bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length);
  // Writes the chunk; the base writes the frame of the payload as it is.
  virtual bool WriteChunk(TStream& stream);

  // Length, type, payload, CRC; the stream's results are not examined.
  bool WriteFrame(TStream& stream);
  // Sets the size and reallocates the payload to size + 1 bytes, keeping
  // the leading bytes.
  void SetPayloadSize(int32_t size);
  // The owner's first chunk as a header chunk; EInvalidCast when it is of
  // another class (or missing).
  TChunkIHDR& OwnerHeader() const;

  uint8_t* Payload() { return FPayload.get(); }
  const uint8_t* Payload() const { return FPayload.get(); }
  int32_t PayloadSize() const { return FPayloadSize; }
  TPNGObject* Owner() const { return FPngObject; }
  const TChunkName& ChunkType() const { return FChunkType; }
  void SetChunkType(const TChunkName& type) { FChunkType = type; }

 protected:
  // Derived constructors pass their own class, so that the chunk type comes
  // from the class name (a base constructor cannot see the derived class).
  TChunk(TPNGObject* owner, const TClassInfo& cls);

  TZeroedBlock FPayload;
  int32_t FPayloadSize = 0;
  TPNGObject* FPngObject;
  TChunkName FChunkType{};
};
