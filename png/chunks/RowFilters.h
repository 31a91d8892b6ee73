#pragma once
// PNG standard, 9.2 and 9.4: the forward filters of the encoder and the
// repeat score it chooses between them by. n is the row length in bytes, s
// the distance to the "left" byte; bytes before the row's start and the
// previous row of the first row count as 0. Each kernel works on 16 bytes at
// a time through the compiler's portable vector types, and finishes the
// tail one byte at a time.

#include <cstdint>
#include <cstring>

#include "png/chunks/ChunkIDAT.h"

namespace PngRowFilters {

using TBytes = uint8_t __attribute__((vector_size(16)));
using TSignedBytes = int8_t __attribute__((vector_size(16)));
using TWords = int16_t __attribute__((vector_size(32)));
inline constexpr uint32_t Lanes = 16;

inline TBytes Load(const uint8_t* p) {
  TBytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(uint8_t* p, TBytes v) { std::memcpy(p, &v, sizeof v); }
// The Paeth predictor on 16 lanes, ties going to a, then b, then c. The
// differences need 16 bits; the wide values stay inside this function.
inline TBytes Paeth(TBytes left, TBytes up, TBytes upLeft) {
  const TWords a = __builtin_convertvector(left, TWords);
  const TWords b = __builtin_convertvector(up, TWords);
  const TWords c = __builtin_convertvector(upLeft, TWords);
  TWords pa = b - c, pb = a - c, pc = pa + pb;
  pa = (pa ^ (pa >> 15)) - (pa >> 15);
  pb = (pb ^ (pb >> 15)) - (pb >> 15);
  pc = (pc ^ (pc >> 15)) - (pc >> 15);
  const TWords takeA = (pa <= pb) & (pa <= pc);
  const TWords takeB = ~takeA & (pb <= pc);
  const TWords takeC = ~(takeA | takeB);
  return __builtin_convertvector((a & takeA) | (b & takeB) | (c & takeC), TBytes);
}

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
