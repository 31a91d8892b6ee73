#include "Memory.h"

#include <unistd.h>

#include "Exceptions.h"

uint64_t PhysicalMemoryBytes() {
  static const uint64_t bytes = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t{1} << 32;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  }();
  return bytes;
}

static void CheckLimit(uint64_t bytes) {
  if (bytes > PhysicalMemoryBytes()) throw EOutOfMemory(RtlText::SOutOfMemory);
}

uint64_t CheckedSize(std::initializer_list<uint64_t> factors) {
  uint64_t result = 1;
  for (uint64_t f : factors) {
    if (__builtin_mul_overflow(result, f, &result)) throw EOutOfMemory(RtlText::SOutOfMemory);
  }
  CheckLimit(result);
  return result;
}

uint64_t CheckedAdd(uint64_t a, uint64_t b) {
  uint64_t result;
  if (__builtin_add_overflow(a, b, &result)) throw EOutOfMemory(RtlText::SOutOfMemory);
  CheckLimit(result);
  return result;
}

TZeroedBlock AllocateZeroed(uint64_t bytes) {
  CheckLimit(bytes);
  void* p = std::calloc(bytes ? static_cast<size_t>(bytes) : 1, 1);
  if (!p) throw EOutOfMemory(RtlText::SOutOfMemory);
  return TZeroedBlock(static_cast<uint8_t*>(p));
}
