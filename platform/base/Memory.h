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

// Frees a pixel block: large ones go back to the kernel at once.
struct TPixelDeleter {
  size_t MappedBytes = 0;  // 0: the block came from the allocator
  void operator()(uint8_t* p) const noexcept;
};
using TPixelBlock = std::unique_ptr<uint8_t[], TPixelDeleter>;

// Zero-filled memory for an image's pixels, under the same checks. Large
// blocks are mapped from the kernel on their own, aligned for huge pages
// where the kernel offers them: touching a fresh image then costs a few
// faults instead of one a page, and freeing it lowers the resident memory
// at once instead of leaving it to the allocator's heap.
TPixelBlock AllocatePixels(uint64_t bytes);
// The same with every page made resident, for a thread that prepares memory
// ahead of the one that will write it: that one then meets no page faults.
TPixelBlock AllocateResidentPixels(uint64_t bytes);
// Gives the pages past the first bytes of a mapped block back at once (an
// image smaller than the block made ready for it); other blocks stay whole.
void ShrinkPixels(TPixelBlock& block, uint64_t bytes);

// Makes the allocator map blocks of 1 MiB and more on their own and give
// them back when freed. By default its threshold for that grows with each
// large block freed, after which blocks of an image's size come from its
// heap and can stay resident after they are freed. Called once at start.
void ReturnLargeBlocksWhenFreed();

// Physical memory of the machine in bytes, the ceiling for one block: the
// smallest of the installed memory, the address-space limit and the control
// group's memory limit.
uint64_t PhysicalMemoryBytes();
// The memory still free for new pages (free memory and swap), at most the
// physical memory.
uint64_t AvailableMemoryBytes();
