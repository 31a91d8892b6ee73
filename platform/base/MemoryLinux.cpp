// How much memory the process may use on Linux: the machine's, its address
// space limit and its control group's.

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "Exceptions.h"
#include "Memory.h"

namespace {

// A number from a control file ("max" and unreadable files give none).
uint64_t ReadLimit(const std::string& path) {
  std::ifstream file(path);
  uint64_t value = 0;
  return file >> value ? value : UINT64_MAX;
}

// The memory limit of the process's control group (v2, else v1), which in
// a container is what the kernel enforces, well below the host's memory.
uint64_t GroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  uint64_t limit = UINT64_MAX;
  for (std::string line; std::getline(groups, line);) {
    if (line.rfind("0::", 0) == 0)
      limit = std::min(limit, ReadLimit("/sys/fs/cgroup" + line.substr(3) + "/memory.max"));
    size_t at = line.find(":memory:");
    if (at != std::string::npos)
      limit = std::min(limit, ReadLimit("/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.limit_in_bytes"));
  }
  return limit;
}

}  // namespace

uint64_t AvailableMemoryBytes() {
  std::ifstream info("/proc/meminfo");
  uint64_t available = 0, swapFree = 0;
  bool known = false;
  for (std::string line; std::getline(info, line);) {
    uint64_t kib = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %" SCNu64, &kib) == 1) available = kib << 10, known = true;
    if (std::sscanf(line.c_str(), "SwapFree: %" SCNu64, &kib) == 1) swapFree = kib << 10;
  }
  uint64_t physical = PhysicalMemoryBytes();
  return known ? std::min(physical, available + swapFree) : physical;
}

uint64_t PhysicalMemoryBytes() {
  static const uint64_t bytes = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t physical = pages <= 0 || pageSize <= 0 ? uint64_t{1} << 32
                                                    : static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
      physical = std::min<uint64_t>(physical, space.rlim_cur);
    return std::min(physical, GroupLimit());
  }();
  return bytes;
}


namespace {

// Blocks from this size on are mapped on their own.
constexpr uint64_t kMappedBlock = uint64_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void TPixelDeleter::operator()(uint8_t* p) const noexcept {
  if (MappedBytes)
    munmap(p, MappedBytes);
  else
    std::free(p);
}

TPixelBlock AllocatePixels(uint64_t bytes) {
  if (bytes < kMappedBlock) {
    TZeroedBlock block = AllocateZeroed(bytes);
    return TPixelBlock(block.release());
  }
  CheckedSize({bytes});
  // The start on a huge page, with one more to align it; the end is not
  // rounded up to one, so a block's resident pages stay within 4 KiB of its
  // size (the last part takes small pages).
  size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = (static_cast<size_t>(bytes) + pageSize - 1) & ~(pageSize - 1);
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw EOutOfMemory(RtlText::SOutOfMemory);
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  size_t tail = start + size + kHugePage - (aligned + size);
  if (tail) munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return TPixelBlock(reinterpret_cast<uint8_t*>(aligned), TPixelDeleter{size});
}

void ShrinkPixels(TPixelBlock& block, uint64_t bytes) {
  size_t mapped = block.get_deleter().MappedBytes;
  size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t kept = (static_cast<size_t>(bytes) + pageSize - 1) & ~(pageSize - 1);
  if (!mapped || kept == 0 || kept >= mapped) return;
  munmap(block.get() + kept, mapped - kept);
  block.get_deleter().MappedBytes = kept;
}

void ReturnLargeBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlock)); }
