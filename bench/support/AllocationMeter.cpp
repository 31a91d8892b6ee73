#include "bench/support/AllocationMeter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> Counting{false};
std::atomic<int64_t> Live{0};
std::atomic<int64_t> Peak{0};

void Added(void* block) {
  if (!block || !Counting.load(std::memory_order_relaxed)) return;
  const int64_t now =
      Live.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) + static_cast<int64_t>(malloc_usable_size(block));
  int64_t peak = Peak.load();
  while (now > peak && !Peak.compare_exchange_weak(peak, now)) {
  }
}

void Removed(void* block) {
  if (!block || !Counting.load(std::memory_order_relaxed)) return;
  Live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  Added(block);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  Added(block);
  return block;
}
void* realloc(void* block, size_t size) {
  Removed(block);
  void* grown = __libc_realloc(block, size);
  Added(grown ? grown : (size ? block : nullptr));
  return grown;
}
void free(void* block) {
  Removed(block);
  __libc_free(block);
}
}

TAllocationMeter::TAllocationMeter() {
  Live = 0;
  Peak = 0;
  Counting = true;
}

TAllocationMeter::~TAllocationMeter() { Counting = false; }

uint64_t TAllocationMeter::PeakBytes() const { return static_cast<uint64_t>(std::max<int64_t>(Peak.load(), 0)); }
