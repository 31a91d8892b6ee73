// How much memory the process may use on Windows. The system does not
// promise more than it can back, so the commit still free is the limit.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "Memory.h"

static MEMORYSTATUSEX MemoryStatus() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) status.ullTotalPhys = status.ullAvailPageFile = uint64_t{1} << 32;
  return status;
}

uint64_t AvailableMemoryBytes() {
  MEMORYSTATUSEX status = MemoryStatus();
  return std::min({PhysicalMemoryBytes(), uint64_t{status.ullAvailPageFile}, uint64_t{status.ullAvailVirtual}});
}

uint64_t PhysicalMemoryBytes() {
  static const uint64_t bytes = MemoryStatus().ullTotalPhys;
  return bytes;
}

// The system's heap gives large blocks back on its own.
void TPixelDeleter::operator()(uint8_t* p) const noexcept { std::free(p); }

TPixelBlock AllocatePixels(uint64_t bytes) { return TPixelBlock(AllocateZeroed(bytes).release()); }

void ShrinkPixels(TPixelBlock&, uint64_t) {}

void ReturnLargeBlocksWhenFreed() {}
