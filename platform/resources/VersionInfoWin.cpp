// The version functions on Windows are the system's own (version.dll), over
// the version resource windres linked into the executable.

#include <atomic>

#include "platform/resources/SystemResources.h"
#include "platform/resources/VersionInfo.h"

namespace {
std::atomic<int> GFileReads{0};
}  // namespace

DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle) {
  if (handle) *handle = 0;
  if (!fileName) return 0;
  ++GFileReads;
  return ostrane::win32::FileVersionInfoSize(fileName);
}

BOOL GetFileVersionInfoA(const char* fileName, DWORD, DWORD length, void* data) {
  if (!fileName || !data) return FALSE;
  ++GFileReads;
  return ostrane::win32::FileVersionInfo(fileName, length, data) ? TRUE : FALSE;
}

BOOL VerQueryValueA(void* block, const char* subBlock, void** value, UINT* length) {
  if (!block || !subBlock || !value || !length) return FALSE;
  unsigned size = 0;
  if (!ostrane::win32::QueryVersionValue(block, subBlock, value, &size)) return FALSE;
  *length = size;
  return TRUE;
}

int VersionInfoFileReads() { return GFileReads.load(); }
