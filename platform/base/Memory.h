#pragma once
// Checked sizes and zeroed allocations. Every size computed from untrusted
// input goes through CheckedSize before anything is allocated, and blocks
// larger than the machine's physical memory, or large blocks beyond the
// memory still free, fail at once with EOutOfMemory instead of being
// promised by the kernel and killed later.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

struct TFreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};
using TZeroedBlock = std::unique_ptr<uint8_t[], TFreeDeleter>;

// The product of the factors; EOutOfMemory when it overflows 64 bits or
// exceeds the largest block the machine could ever hold.
uint64_t CheckedSize(std::initializer_list<uint64_t> factors);
// Sum of two sizes under the same rules.
uint64_t CheckedAdd(uint64_t a, uint64_t b);

// The most pixels an image reader accepts: a decoded image of this many
// pixels is already a gigabyte, and larger ones are refused the same way
// by every format, with EOutOfMemory.
inline constexpr uint64_t MaxImagePixels = uint64_t{1} << 28;
void CheckImagePixels(uint64_t width, uint64_t height);

// Zero-filled memory straight from the allocator (no second pass over it).
TZeroedBlock AllocateZeroed(uint64_t bytes);

// Physical memory of the machine in bytes, the ceiling for one block: the
// smallest of the installed memory, the address-space limit and the control
// group's memory limit.
uint64_t PhysicalMemoryBytes();
// The memory still free for new pages (free memory and swap), at most the
// physical memory.
uint64_t AvailableMemoryBytes();
