#pragma once
// Byte streams: the abstract stream, files with the platform's open and
// share modes, and a growable memory stream.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassInfo.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  OSTRANE_CLASS(TStream, TObject)
 public:
  // Read and Write move up to count bytes and return how many moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize);

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  int64_t Size();
  // Bytes between the position and the end (0 when past the end).
  int64_t Remaining();

  // Exactly count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (its whole content when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// Open modes: one access mode or'ed with one share mode; fmCreate creates
// or truncates.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
  OSTRANE_CLASS(TFileStream, TStream)
 public:
  // EFOpenError when an existing file cannot be opened, EFCreateError when
  // fmCreate cannot create it (or another user holds the file). On Windows
  // share modes are the system's; elsewhere they are taken as advisory locks
  // (flock): a writer is refused while a reader asked others not to write;
  // fmCreate truncates only once it holds the file.
  TFileStream(const std::string& fileName, uint16_t mode);
  // Takes over the system's handle of a file open for reading and writing
  // (one without a name, say); fileName is only what the stream reports.
  TFileStream(intptr_t handle, const std::string& fileName) : FFileName(fileName), FHandle(handle) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  const std::string& FileName() const { return FFileName; }
  // Flushes written data to the disk; EWriteError when that fails.
  void Flush();

 private:
  std::string FFileName;
  // A file descriptor, or a Windows handle (-1 is none on both).
  intptr_t FHandle = -1;
};

class TMemoryStream : public TStream {
  OSTRANE_CLASS(TMemoryStream, TStream)
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  uint8_t* Memory() { return FBytes.data(); }
  const uint8_t* Memory() const { return FBytes.data(); }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  std::vector<uint8_t> TakeBytes();
  void Clear();
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& dest) const;
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> FBytes;
  int64_t FPosition = 0;
};

// A read-only stream over bytes owned by someone else (clipboard data,
// fuzzer input); writes fail.
class TByteViewStream : public TStream {
  OSTRANE_CLASS(TByteViewStream, TStream)
 public:
  TByteViewStream(const uint8_t* data, int64_t size) : FData(data), FSize(size) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};
