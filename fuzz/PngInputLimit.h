#pragma once
// Fuzz inputs whose header chunk claims more pixels than the limit are
// passed over, to stay inside the fuzzer's memory limit; the codec itself
// accepts up to 65535 x 65535 (any header chunk in the input counts).

#include <cstddef>
#include <cstdint>

#include "png/ByteOrder.h"

inline bool ClaimsMorePixelsThan(const uint8_t* data, size_t size, uint64_t limit) {
  for (size_t i = 0; i + 12 <= size; ++i)
    if (data[i] == 'I' && data[i + 1] == 'H' && data[i + 2] == 'D' && data[i + 3] == 'R' &&
        uint64_t{LoadBigEndian32(data + i + 4)} * LoadBigEndian32(data + i + 8) > limit)
      return true;
  return false;
}
