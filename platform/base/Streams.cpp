#include "Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Exceptions.h"
#include "Format.h"

// ---- TStream

void TStream::SetSize(int64_t) { throw EStreamError(RtlText::SWriteError); }

int64_t TStream::Size() {
  int64_t position = Position();
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  SetPosition(position);
  return size;
}

int64_t TStream::Remaining() { return std::max<int64_t>(0, Size() - Position()); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError(RtlText::SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError(RtlText::SWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// ---- TFileStream

// Share modes as advisory locks (flock): a reader that only denies writing
// holds a shared lock; a writer, fmCreate and a reader that denies reading
// hold an exclusive one. fmShareDenyNone and fmShareCompat take none.
static int LockFor(uint16_t mode, bool writes) {
  switch (mode & 0x00F0) {
    case fmShareDenyWrite:
      return writes ? LOCK_EX : LOCK_SH;
    case fmShareExclusive:
    case fmShareDenyRead:
      return LOCK_EX;
    default:
      return 0;
  }
}

static bool Lock(int handle, int lock) { return !lock || ::flock(handle, lock | LOCK_NB) == 0; }

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    // Truncated only once the lock is held, so a file another user has
    // open keeps its content.
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FHandle >= 0 && (!Lock(FHandle, LOCK_EX) || ::ftruncate(FHandle, 0) != 0)) {
      ::close(FHandle);
      FHandle = -1;
    }
    if (FHandle < 0) throw EFCreateError(Format(RtlText::SFCreateError, {fileName}));
    return;
  }
  int access = mode & 0x0003;
  int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC);
  int error = FHandle < 0 ? errno : 0;
  struct stat info {};
  if (!error && ::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error && !Lock(FHandle, LockFor(mode, access != fmOpenRead))) error = errno;
  if (error) {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    throw EFOpenError(Format(RtlText::SFOpenErrorEx, {fileName, std::strerror(error)}));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// Repeats a read or write call until count bytes moved, the call moved
// nothing or it failed other than by an interruption.
template <class TBuffer, class TCall>
static int64_t MoveAll(TBuffer* buffer, int64_t count, TCall call) {
  int64_t total = 0;
  while (total < count) {
    ssize_t n = call(buffer + total, static_cast<size_t>(count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  return MoveAll(static_cast<uint8_t*>(buffer), count, [this](uint8_t* p, size_t n) { return ::read(FHandle, p, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  return MoveAll(static_cast<const uint8_t*>(buffer), count,
                 [this](const uint8_t* p, size_t n) { return ::write(FHandle, p, n); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(FHandle, offset, whence);
  return result < 0 ? -1 : result;
}

void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(FHandle, newSize) != 0) throw EWriteError(RtlText::SWriteError);
}

void TFileStream::Flush() {
  if (::fsync(FHandle) != 0) throw EWriteError(RtlText::SWriteError);
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = static_cast<int64_t>(FBytes.size());
  if (count <= 0 || FPosition >= size) return 0;
  int64_t n = std::min(count, size - FPosition);
  std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = FPosition + count;
  if (end > static_cast<int64_t>(FBytes.size())) FBytes.resize(static_cast<size_t>(end));
  std::memcpy(FBytes.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? FPosition
                                                    : static_cast<int64_t>(FBytes.size());
  int64_t target = base + offset;
  if (target < 0) return -1;
  FPosition = target;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  FBytes.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
  FPosition = std::min(FPosition, static_cast<int64_t>(FBytes.size()));
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  FPosition = 0;
  return std::exchange(FBytes, {});
}

void TMemoryStream::Clear() {
  FBytes.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  FBytes.resize(static_cast<size_t>(size));
  source.ReadBuffer(FBytes.data(), size);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TByteViewStream

int64_t TByteViewStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TByteViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : FSize;
  int64_t target = base + offset;
  if (target < 0) return -1;
  FPosition = target;
  return FPosition;
}
