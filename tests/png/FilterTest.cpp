// Row filters and Adam7 geometry against straightforward references.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"
#include "tests/support/ReferenceFilters.h"

namespace {

TEST(Filters, PaethMatchesTheStandardOnEveryTriple) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 256; ++c)
        ASSERT_EQ(PaethPredictor(uint8_t(a), uint8_t(b), uint8_t(c)), ReferencePaeth(a, b, c))
            << a << "," << b << "," << c;
}

TEST(Filters, PaethTieBreaks) {
  EXPECT_EQ(PaethPredictor(7, 7, 7), 7);
  // pa = |b - c| = 10 > pb = |a - c| = 5 = pc = |a + b - 2c| = 5: b.
  EXPECT_EQ(PaethPredictor(15, 30, 20), 30);
}

// Reconstruction byte by byte, straight from the definitions.
std::vector<uint8_t> ReferenceUnfilter(uint8_t type, std::vector<uint8_t> x, const std::vector<uint8_t>& p, size_t n) {
  for (size_t i = 0; i < x.size(); ++i) {
    const int a = i >= n ? x[i - n] : 0, b = p[i], c = i >= n ? p[i - n] : 0;
    int add = 0;
    switch (type) {
      case 1:
        add = a;
        break;
      case 2:
        add = b;
        break;
      case 3:
        add = (a + b) / 2;
        break;
      case 4:
        add = ReferencePaeth(a, b, c);
        break;
      default:
        break;
    }
    x[i] = uint8_t(x[i] + add);
  }
  return x;
}

TEST(Filters, EveryFilterReversesLikeTheReference) {
  std::mt19937 random(1);
  for (uint8_t type : {0, 1, 2, 3, 4, 5, 255})
    for (uint32_t n : {1u, 2u, 3u, 4u, 6u, 8u})
      for (size_t length : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(8), size_t(100), size_t(1001)}) {
        std::vector<uint8_t> row(length), previous(length);
        for (auto& v : row) v = uint8_t(random());
        for (auto& v : previous) v = uint8_t(random());
        std::vector<uint8_t> got = row;
        UnfilterRow(type, got.data(), previous.data(), uint32_t(length), n);
        ASSERT_EQ(got, ReferenceUnfilter(type, row, previous, n))
            << "type " << int(type) << " n " << n << " length " << length;
      }
}

TEST(Filters, SubWithStrideAtLeastTheRowChangesNothing) {
  std::vector<uint8_t> row{1, 2, 3}, previous{9, 9, 9};
  UnfilterRow(1, row.data(), previous.data(), 3, 3);
  EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Geometry, RowBytesStridesAndPassWidths) {
  EXPECT_EQ(PngRowBytes(3, 0, 1), 1);
  EXPECT_EQ(PngRowBytes(3, 6, 16), 24);
  EXPECT_EQ(PngRowBytes(5, 3, 4), 3);
  EXPECT_EQ(PngRowBytes(5, 1, 8), 0);
  EXPECT_EQ(PngPixelStride(6, 16), 8u);
  EXPECT_EQ(PngPixelStride(0, 2), 1u);
  EXPECT_EQ(PngPixelStride(0, 16), 2u);
  EXPECT_EQ(PngPixelStride(2, 8), 3u);
  // A 5 x 1 image has columns in passes 1, 2, 4 and 6 of its first row.
  const int expected[7] = {1, 1, 2, 1, 3, 2, 5};
  for (int pass = 0; pass < 7; ++pass) EXPECT_EQ(Adam7PassWidth(pass, 5), expected[pass]) << pass;
  EXPECT_EQ(Adam7PassWidth(1, 4), 0);
  EXPECT_EQ(Adam7PassWidth(0, 1), 1);
}

}  // namespace
