#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"

namespace {

TEST(Memory, ZeroedBlocksAreZero) {
  TZeroedBlock block = AllocateZeroed(4096);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
}

TEST(Memory, SizesBeyondThePhysicalMemoryFailAtOnce) {
  EXPECT_THROW(CheckedSize({65535, 65535, 4, 4}), EOutOfMemory);
  EXPECT_THROW(CheckedSize({uint64_t{1} << 40, uint64_t{1} << 40}), EOutOfMemory);
  EXPECT_THROW(AllocateZeroed(PhysicalMemoryBytes() + 1), EOutOfMemory);
  EXPECT_THROW(CheckedAdd(~uint64_t{0}, 2), EOutOfMemory);
  EXPECT_EQ(CheckedSize({1920, 1080, 4}), 1920u * 1080u * 4u);
}

// Below the physical memory but beyond what is still free: the kernel would
// promise such a block and kill the program once it is filled.
TEST(Memory, LargeBlocksBeyondTheFreeMemoryFailAtOnce) {
  uint64_t available = AvailableMemoryBytes();
  EXPECT_LE(available, PhysicalMemoryBytes());
  EXPECT_THROW(CheckedSize({available + (uint64_t{4} << 30)}), EOutOfMemory);
  EXPECT_THROW(AllocateZeroed(available + (uint64_t{4} << 30)), EOutOfMemory);
  EXPECT_EQ(CheckedSize({uint64_t{64} << 20}), uint64_t{64} << 20);
}

}  // namespace
