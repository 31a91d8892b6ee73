#include "png/Crc32.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace {

// Entry [0] is the standard 256-entry table; [1] to [7] extend it so that
// eight bytes are folded per step (the same CRC, computed eight times
// faster, which matters for poorly compressible images).
uint32_t SliceTables[8][256];
std::atomic<bool> TableBuilt{false};

void BuildTables() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    SliceTables[0][n] = c;
  }
  for (int t = 1; t < 8; ++t)
    for (uint32_t n = 0; n < 256; ++n) {
      const uint32_t prev = SliceTables[t - 1][n];
      SliceTables[t][n] = SliceTables[0][prev & 0xFF] ^ (prev >> 8);
    }
  // Set only once every entry is in place.
  TableBuilt.store(true, std::memory_order_release);
}

void EnsureTables() {
  if (!TableBuilt.load(std::memory_order_acquire)) BuildTables();
}

}  // namespace

const uint32_t* Crc32Table() {
  EnsureTables();
  return SliceTables[0];
}

void ClearCrc32TableFlag() { TableBuilt.store(false, std::memory_order_release); }

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  EnsureTables();
  const auto& t = SliceTables;
  while (count >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, bytes, 4);
    std::memcpy(&hi, bytes + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    bytes += 8;
    count -= 8;
  }
  while (count--) crc = t[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t ChunkCrc(const uint8_t type[4], const uint8_t* data, size_t count) {
  return ~UpdateCrc32(UpdateCrc32(0xFFFFFFFFu, type, 4), data, count);
}
