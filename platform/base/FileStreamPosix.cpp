// The file stream on POSIX file descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Exceptions.h"
#include "Format.h"
#include "Streams.h"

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

