#include "AllocationMeter.h"

#include <malloc.h>

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

bool Metering = false;
int64_t Live = 0, Base = 0, Peak = 0;

void Count(void* p, int64_t sign) {
  if (!Metering || !p) return;
  Live += sign * static_cast<int64_t>(malloc_usable_size(p));
  if (Live > Peak) Peak = Live;
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Count(p, 1);
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  Count(p, 1);
  return p;
}
void* realloc(void* old, size_t n) {
  Count(old, -1);
  void* p = __libc_realloc(old, n);
  Count(p ? p : (n ? old : nullptr), 1);
  return p;
}
void free(void* p) {
  Count(p, -1);
  __libc_free(p);
}
}

TAllocationMeter::TAllocationMeter() {
  Base = Peak = Live = 0;
  Metering = true;
}

TAllocationMeter::~TAllocationMeter() { Metering = false; }

uint64_t TAllocationMeter::PeakBytes() const { return static_cast<uint64_t>(Peak - Base); }
