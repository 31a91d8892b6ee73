#include "platform/base/StreamingRows.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OSTRANE_STREAMING 1
#endif

namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

#ifdef OSTRANE_STREAMING
// Bytes before the next 16-byte boundary, where streamed stores may start.
size_t ToAlignment(const uint8_t* p) { return (16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15; }
#endif

}  // namespace

void StreamCopy(uint8_t* to, const uint8_t* from, size_t n) {
#ifdef OSTRANE_STREAMING
  size_t head = ToAlignment(to);
  if (n >= head + 16) {
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + 16 <= n; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    std::memcpy(to + i, from + i, n - i);
    return;
  }
#endif
  std::memcpy(to, from, n);
}

void StreamCopyMasked32(uint8_t* to, const uint8_t* from, size_t count, uint32_t mask) {
  size_t x = 0;
#ifdef OSTRANE_STREAMING
  // Pixels are 4-byte aligned in rows of 32-bit bitmaps: one to three
  // pixels reach the boundary.
  if ((reinterpret_cast<uintptr_t>(to) & 3) == 0) {
    for (; x < count && (reinterpret_cast<uintptr_t>(to + 4 * x) & 15); ++x) Store32(to + 4 * x, Load32(from + 4 * x) & mask);
    const __m128i masks = _mm_set1_epi32(static_cast<int>(mask));
    for (; x + 4 <= count; x += 4) {
      __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_and_si128(pixels, masks));
    }
  }
#endif
  for (; x < count; ++x) Store32(to + 4 * x, Load32(from + 4 * x) & mask);
}

void FinishStreaming() {
#ifdef OSTRANE_STREAMING
  _mm_sfence();
#endif
}
