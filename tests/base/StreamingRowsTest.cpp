#include "platform/base/StreamingRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Offsets put the destination on and off the 16-byte boundary the streamed
// stores need; lengths leave heads and tails of every size.
constexpr size_t kOffsets[] = {0, 1, 4, 8, 12, 15};
constexpr size_t kLengths[] = {0, 3, 15, 16, 17, 31, 64, 1000, 4099};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

}  // namespace

TEST(StreamingRowsTest, CopiesExactlyTheBytesAskedForAtAnyAlignment) {
  for (size_t offset : kOffsets)
    for (size_t n : kLengths) {
      std::vector<uint8_t> from = Pattern(n + 3);
      std::vector<uint8_t> to(offset + n + 32, 0xEE);
      StreamCopy(to.data() + offset, from.data() + 3, n);
      FinishStreaming();
      for (size_t i = 0; i < to.size(); ++i) {
        bool inside = i >= offset && i < offset + n;
        ASSERT_EQ(to[i], inside ? from[3 + i - offset] : 0xEE) << "offset " << offset << ", length " << n << ", byte " << i;
      }
    }
}

TEST(StreamingRowsTest, MasksEveryPixelAndNothingBeyond) {
  // Pixels start on 4-byte boundaries in rows; an odd address takes the plain path.
  for (size_t offset : {size_t{0}, size_t{1}, size_t{4}, size_t{8}, size_t{12}})
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{9}, size_t{1027}}) {
      std::vector<uint8_t> from = Pattern(4 * count + 2);
      std::vector<uint8_t> to(offset + 4 * count + 32, 0xEE);
      StreamCopyMasked32(to.data() + offset, from.data() + 2, count, 0x00FFFFFF);
      FinishStreaming();
      for (size_t i = 0; i < to.size(); ++i) {
        size_t at = i - offset;
        bool inside = i >= offset && at < 4 * count;
        uint8_t expected = !inside ? 0xEE : at % 4 == 3 ? 0 : from[2 + at];
        ASSERT_EQ(to[i], expected) << "offset " << offset << ", pixels " << count << ", byte " << i;
      }
    }
}
