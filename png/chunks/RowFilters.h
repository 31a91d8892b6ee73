#pragma once
// PNG standard, 9.2 and 9.4: the forward filters of the encoder and the
// repeat score it chooses between them by. n is the row length in bytes, s
// the distance to the "left" byte; bytes before the row's start and the
// previous row of the first row count as 0. Each kernel works on 16 bytes at
// a time through the compiler's portable vector types, and finishes the
// tail one byte at a time.

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "png/chunks/ChunkIDAT.h"

namespace PngRowFilters {

using TBytes = uint8_t __attribute__((vector_size(16)));
using TSignedBytes = int8_t __attribute__((vector_size(16)));
inline constexpr uint32_t Lanes = 16;

inline TBytes Load(const uint8_t* p) {
  TBytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(uint8_t* p, TBytes v) { std::memcpy(p, &v, sizeof v); }
inline TBytes Select(TBytes mask, TBytes ifSet, TBytes ifClear) { return (ifSet & mask) | (ifClear & ~mask); }
inline TBytes Mask(TSignedBytes comparison) { return reinterpret_cast<TBytes>(comparison); }
inline TBytes AbsDiff(TBytes x, TBytes y) {
  const TBytes greater = Mask(x > y);
  return Select(greater, x - y, y - x);
}

// The Paeth predictor on 16 lanes, ties going to a, then b, then c, without
// leaving the byte lanes: pa = |b - c| and pb = |a - c| fit in a byte, and
// pc = |(b - c) + (a - c)| is pa + pb when both differences have one sign
// (kept at 255 when larger, which orders it the same against pa and pb)
// and |pa - pb| otherwise. With SSE2 (every x86-64 processor) saturating
// byte arithmetic does this in a few instructions; elsewhere the portable
// vector operations do.
#if defined(__SSE2__)
inline TBytes Paeth(TBytes left, TBytes up, TBytes upLeft) {
  const __m128i a = reinterpret_cast<__m128i>(left), b = reinterpret_cast<__m128i>(up);
  const __m128i c = reinterpret_cast<__m128i>(upLeft), zero = _mm_setzero_si128();
  const __m128i cMinusB = _mm_subs_epu8(c, b), cMinusA = _mm_subs_epu8(c, a);
  const __m128i pa = _mm_or_si128(_mm_subs_epu8(b, c), cMinusB);
  const __m128i pb = _mm_or_si128(_mm_subs_epu8(a, c), cMinusA);
  const __m128i sameSign = _mm_cmpeq_epi8(_mm_cmpeq_epi8(cMinusB, zero), _mm_cmpeq_epi8(cMinusA, zero));
  const __m128i paMinusPb = _mm_subs_epu8(pa, pb);
  const __m128i difference = _mm_or_si128(paMinusPb, _mm_subs_epu8(pb, pa));
  const __m128i pc =
      _mm_or_si128(_mm_and_si128(sameSign, _mm_adds_epu8(pa, pb)), _mm_andnot_si128(sameSign, difference));
  const __m128i takeA = _mm_and_si128(_mm_cmpeq_epi8(paMinusPb, zero), _mm_cmpeq_epi8(_mm_subs_epu8(pa, pc), zero));
  const __m128i takeB = _mm_andnot_si128(takeA, _mm_cmpeq_epi8(_mm_subs_epu8(pb, pc), zero));
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
  return reinterpret_cast<TBytes>(_mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC)));
}
#else
inline TBytes Paeth(TBytes a, TBytes b, TBytes c) {
  const TBytes pa = AbsDiff(b, c), pb = AbsDiff(a, c);
  const TBytes sameSign = ~(Mask(b < c) ^ Mask(a < c));
  const TBytes sum = pa + pb;
  const TBytes saturated = sum | Mask(sum < pa);
  const TBytes pc = Select(sameSign, saturated, AbsDiff(pa, pb));
  const TBytes takeA = Mask(pa <= pb) & Mask(pa <= pc);
  const TBytes takeB = ~takeA & Mask(pb <= pc);
  return Select(takeA, a, Select(takeB, b, c));
}

#endif

inline uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) { return PaethPredictor(a, b, c); }

// Sub: raw minus the byte s positions earlier.
inline void FilterSubRow(const uint8_t* raw, uint8_t* out, uint32_t n, uint32_t s) {
  uint32_t i = 0;
  for (; i < n && i < s; ++i) out[i] = raw[i];
  for (; i + Lanes <= n; i += Lanes) Store(out + i, Load(raw + i) - Load(raw + i - s));
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(raw[i] - raw[i - s]);
}

// Up: raw minus the byte above.
inline void FilterUpRow(const uint8_t* raw, const uint8_t* above, uint8_t* out, uint32_t n) {
  uint32_t i = 0;
  for (; i + Lanes <= n; i += Lanes) Store(out + i, Load(raw + i) - Load(above + i));
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(raw[i] - above[i]);
}

// Average: raw minus the mean of left and above, rounded down.
inline void FilterAverageRow(const uint8_t* raw, const uint8_t* above, uint8_t* out, uint32_t n, uint32_t s) {
  uint32_t i = 0;
  for (; i < n && i < s; ++i) out[i] = static_cast<uint8_t>(raw[i] - (above[i] >> 1));
  for (; i + Lanes <= n; i += Lanes) {
    const TBytes left = Load(raw + i - s), up = Load(above + i);
    // (left + up) / 2 without leaving the byte lanes.
    Store(out + i, Load(raw + i) - ((left & up) + ((left ^ up) >> 1)));
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(raw[i] - ((unsigned{raw[i - s]} + above[i]) >> 1));
}

// Paeth: raw minus the predictor of left, above and upper left.
inline void FilterPaethRow(const uint8_t* raw, const uint8_t* above, uint8_t* out, uint32_t n, uint32_t s) {
  uint32_t i = 0;
  // Without a left neighbour the predictor is always the byte above.
  for (; i < n && i < s; ++i) out[i] = static_cast<uint8_t>(raw[i] - above[i]);
  for (; i + Lanes <= n; i += Lanes)
    Store(out + i, Load(raw + i) - Paeth(Load(raw + i - s), Load(above + i), Load(above + i - s)));
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(raw[i] - Paeth(raw[i - s], above[i], above[i - s]));
}

// The number of positions j from 2 to n - 1 whose byte equals the byte 1 or
// 2 positions earlier; 0 for rows of fewer than 3 bytes.
inline uint32_t RepeatRun(const uint8_t* row, uint32_t n) {
  uint32_t run = 0;
  uint32_t j = 2;
  while (j + Lanes <= n) {
    // Byte lanes count up to 255 blocks before they are added up.
    TBytes counts{};
    for (int block = 0; block < 255 && j + Lanes <= n; ++block, j += Lanes) {
      const TBytes v = Load(row + j);
      counts -= reinterpret_cast<TBytes>((v == Load(row + j - 1)) | (v == Load(row + j - 2)));
    }
    for (uint32_t k = 0; k < Lanes; ++k) run += counts[k];
  }
  for (; j < n; ++j) run += row[j] == row[j - 1] || row[j] == row[j - 2];
  return run;
}

}  // namespace PngRowFilters
