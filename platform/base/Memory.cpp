#include "Memory.h"

#include <algorithm>
#include <cstdlib>

#include "Exceptions.h"

namespace {

// Blocks below this size skip the look at the memory still free.
constexpr uint64_t kLargeBlock = uint64_t{256} << 20;

}  // namespace

// A large block the memory still free cannot hold would be promised by the
// kernel and the program killed once its pages are touched.
static void CheckLimit(uint64_t bytes) {
  if (bytes > PhysicalMemoryBytes() || (bytes > kLargeBlock && bytes > AvailableMemoryBytes()))
    throw EOutOfMemory(RtlText::SOutOfMemory);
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

void CheckImagePixels(uint64_t width, uint64_t height) {
  uint64_t pixels;
  if (__builtin_mul_overflow(width, height, &pixels) || pixels > MaxImagePixels)
    throw EOutOfMemory(RtlText::SOutOfMemory);
}

TZeroedBlock AllocateZeroed(uint64_t bytes) {
  CheckLimit(bytes);
  void* p = std::calloc(bytes ? static_cast<size_t>(bytes) : 1, 1);
  if (!p) throw EOutOfMemory(RtlText::SOutOfMemory);
  return TZeroedBlock(static_cast<uint8_t*>(p));
}

TPixelBlock AllocateResidentPixels(uint64_t bytes) {
  TPixelBlock block = AllocatePixels(bytes);
  // One write a page faults it in (the smallest page either system uses);
  // the pages stay zero.
  constexpr uint64_t PageBytes = 4096;
  volatile uint8_t* p = block.get();
  for (uint64_t at = 0; at < bytes; at += PageBytes) p[at] = 0;
  return block;
}
