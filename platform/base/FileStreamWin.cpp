// The file stream on Windows file handles, with the system's own share
// modes and UTF-16 names.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "Exceptions.h"
#include "Format.h"
#include "Streams.h"
#include "WideText.h"

namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Share modes in the order of their codes: compat, exclusive, deny write,
// deny read, deny none.
DWORD ShareFor(uint16_t mode) {
  static constexpr DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  unsigned index = (mode & 0x00F0) >> 4;
  return index < std::size(kShare) ? kShare[index] : 0;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
  std::wstring name = WideText(fileName);
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, ShareFor(mode & 0x00FF), nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw EFCreateError(Format(RtlText::SFCreateError, {fileName}));
    FHandle = reinterpret_cast<intptr_t>(h);
    return;
  }
  int access = mode & 0x0003;
  DWORD desired = access == fmOpenWrite ? GENERIC_WRITE
                  : access == fmOpenReadWrite ? GENERIC_READ | GENERIC_WRITE
                                              : GENERIC_READ;
  HANDLE h = CreateFileW(name.c_str(), desired, ShareFor(mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw EFOpenError(Format(RtlText::SFOpenErrorEx, {fileName, SystemErrorText(GetLastError())}));
  FHandle = reinterpret_cast<intptr_t>(h);
}

TFileStream::~TFileStream() {
  if (FHandle != -1) CloseHandle(Native(FHandle));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t total = 0;
  while (total < count) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<int64_t>(count - total, 1 << 30));
    if (!ReadFile(Native(FHandle), static_cast<uint8_t*>(buffer) + total, want, &n, nullptr) || n == 0) break;
    total += n;
  }
  return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t total = 0;
  while (total < count) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<int64_t>(count - total, 1 << 30));
    if (!WriteFile(Native(FHandle), static_cast<const uint8_t*>(buffer) + total, want, &n, nullptr) || n == 0) break;
    total += n;
  }
  return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                 : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(Native(FHandle), distance, &result, method)) return -1;
  return result.QuadPart;
}

void TFileStream::SetSize(int64_t newSize) {
  int64_t position = Position();
  if (Seek(newSize, TSeekOrigin::soBeginning) != newSize || !SetEndOfFile(Native(FHandle)))
    throw EWriteError(RtlText::SWriteError);
  SetPosition(std::min(position, newSize));
}

void TFileStream::Flush() {
  if (!FlushFileBuffers(Native(FHandle))) throw EWriteError(RtlText::SWriteError);
}
