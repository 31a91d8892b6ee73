// The encoder's forward filters and repeat score against plain one-byte
// references written from the PNG standard's definitions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "png/chunks/RowFilters.h"
#include "tests/support/ReferenceFilters.h"

namespace {

using namespace PngRowFilters;
using TRow = std::vector<uint8_t>;

// Filter type t applied to raw over above, as the standard defines it.
TRow ReferenceFilter(int t, const TRow& raw, const TRow& above, uint32_t s) {
  TRow out(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const int x = raw[i], b = above[i];
    const int a = i >= s ? raw[i - s] : 0, c = i >= s ? above[i - s] : 0;
    int predictor = 0;
    if (t == 1) predictor = a;
    if (t == 2) predictor = b;
    if (t == 3) predictor = (a + b) / 2;
    if (t == 4) predictor = ReferencePaeth(a, b, c);
    out[i] = static_cast<uint8_t>(x - predictor);
  }
  return out;
}

uint32_t ReferenceRun(const TRow& row) {
  uint32_t run = 0;
  for (size_t j = 2; j < row.size(); ++j) run += row[j] == row[j - 1] || row[j] == row[j - 2];
  return run;
}

TEST(RowFilters, PaethMatchesTheStandardForEveryTriple) {
  uint8_t a[Lanes], b[Lanes], c[Lanes];
  int lane = 0, mismatches = 0;
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 256; ++y)
      for (int z = 0; z < 256; ++z) {
        a[lane] = static_cast<uint8_t>(x), b[lane] = static_cast<uint8_t>(y), c[lane] = static_cast<uint8_t>(z);
        if (++lane < static_cast<int>(Lanes)) continue;
        lane = 0;
        const TBytes p = Paeth(Load(a), Load(b), Load(c));
        for (uint32_t k = 0; k < Lanes; ++k) {
          mismatches += p[k] != ReferencePaeth(a[k], b[k], c[k]);
          mismatches += PaethPredictor(a[k], b[k], c[k]) != ReferencePaeth(a[k], b[k], c[k]);
        }
      }
  EXPECT_EQ(mismatches, 0);
}

// Lengths around the vector width and strides of every pixel size, over
// random rows and rows with long repeats (where the runs matter).
TEST(RowFilters, EveryFilterMatchesItsReference) {
  std::mt19937 random(7);
  for (uint32_t s : {1u, 2u, 3u, 4u, 6u, 8u})
    for (uint32_t n : {0u, 1u, 2u, 3u, 5u, 8u, 15u, 16u, 17u, 31u, 33u, 100u, 4099u}) {
      for (int flat = 0; flat < 2; ++flat) {
        TRow raw(n), above(n);
        for (uint32_t i = 0; i < n; ++i) {
          raw[i] = static_cast<uint8_t>(flat ? (i / 7) * 3 : random());
          above[i] = static_cast<uint8_t>(flat ? (i / 5) : random());
        }
        TRow out(n);
        FilterSubRow(raw.data(), out.data(), n, s);
        EXPECT_EQ(out, ReferenceFilter(1, raw, above, s)) << "Sub n=" << n << " s=" << s;
        FilterUpRow(raw.data(), above.data(), out.data(), n);
        EXPECT_EQ(out, ReferenceFilter(2, raw, above, s)) << "Up n=" << n;
        FilterAverageRow(raw.data(), above.data(), out.data(), n, s);
        EXPECT_EQ(out, ReferenceFilter(3, raw, above, s)) << "Average n=" << n << " s=" << s;
        FilterPaethRow(raw.data(), above.data(), out.data(), n, s);
        EXPECT_EQ(out, ReferenceFilter(4, raw, above, s)) << "Paeth n=" << n << " s=" << s;
        EXPECT_EQ(RepeatRun(raw.data(), n), ReferenceRun(raw)) << "run n=" << n;
      }
    }
}

TEST(RowFilters, RepeatRunCountsPositionsOnceAndHoldsLongRows) {
  const TRow twoWays = {5, 5, 5, 5};  // positions 2 and 3 match both ways
  EXPECT_EQ(RepeatRun(twoWays.data(), 4), 2u);
  const TRow alternating = {1, 2, 1, 2, 1};
  EXPECT_EQ(RepeatRun(alternating.data(), 5), 3u);
  const TRow shortRow = {9, 9};
  EXPECT_EQ(RepeatRun(shortRow.data(), 2), 0u);
  // More than 255 blocks of 16 equal bytes: the byte-lane counters must not wrap.
  const TRow flat(16 * 300 + 7, 42);
  EXPECT_EQ(RepeatRun(flat.data(), static_cast<uint32_t>(flat.size())), flat.size() - 2);
}

}  // namespace
