// Adam7 against the same image stored without interlacing, under every
// filter: each pass starts from an all-zero previous row.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "PngTestSupport.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

struct TRawImage {
  uint32_t Width, Height;
  uint8_t Depth, ColorType;
  int PixelBytes;
  TBytes Samples;  // rows of PNG samples, whole bytes per pixel
  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return &Samples[(size_t(y) * Width + x) * PixelBytes]; }
};

TRawImage RandomImage(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, int pixelBytes) {
  std::mt19937 random(width * 31 + height);
  TRawImage image{width, height, depth, colorType, pixelBytes, TBytes(size_t(width) * height * pixelBytes)};
  // Runs of equal bytes as well as noise, so that every predictor matters.
  for (auto& b : image.Samples) b = random() % 4 ? uint8_t(random()) : uint8_t(200);
  return image;
}

// Forward filter of one row (PNG standard, 9.2) against the previous row.
TBytes FilterRow(uint8_t type, const TBytes& row, const TBytes& previous, int n) {
  TBytes out{type};
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= size_t(n) ? row[i - n] : 0, b = previous[i], c = i >= size_t(n) ? previous[i - n] : 0;
    const int predictor = type == 1   ? a
                          : type == 2 ? b
                          : type == 3 ? (a + b) / 2
                          : type == 4 ? PaethPredictor(a, b, c)
                                      : 0;
    out.push_back(uint8_t(row[i] - predictor));
  }
  return out;
}

TBytes ImageData(const TRawImage& image, bool interlaced, uint8_t filter) {
  TBytes raw;
  auto addRows = [&](uint32_t x0, uint32_t dx, uint32_t y0, uint32_t dy) {
    TBytes previous;
    for (uint32_t y = y0; y < image.Height; y += dy) {
      TBytes row;
      for (uint32_t x = x0; x < image.Width; x += dx)
        row.insert(row.end(), image.Pixel(x, y), image.Pixel(x, y) + image.PixelBytes);
      if (row.empty()) return;
      if (previous.empty()) previous.assign(row.size(), 0);
      const TBytes filtered = FilterRow(filter, row, previous, image.PixelBytes);
      raw.insert(raw.end(), filtered.begin(), filtered.end());
      previous = row;
    }
  };
  if (!interlaced) addRows(0, 1, 0, 1);
  for (int pass = 0; interlaced && pass < 7; ++pass)
    addRows(Adam7ColumnStart[pass], Adam7ColumnStep[pass], Adam7RowStart[pass], Adam7RowStep[pass]);
  return Compress(raw);
}

void ExpectSameBuffer(const TPNGObject& a, const TPNGObject& b) {
  const TChunkIHDR& x = a.HeaderChunk();
  const TChunkIHDR& y = b.HeaderChunk();
  const size_t rows = size_t(x.RowBytes()) * x.Header().Height;
  ASSERT_EQ(x.RowBytes(), y.RowBytes());
  EXPECT_EQ(0, std::memcmp(x.Pixels(), y.Pixels(), rows));
  if (x.LowBytes()) {
    EXPECT_EQ(0, std::memcmp(x.LowBytes(), y.LowBytes(), rows));
  }
  if (x.AlphaPlane()) {
    EXPECT_EQ(0, std::memcmp(x.AlphaPlane(), y.AlphaPlane(), size_t(x.Header().Width) * x.Header().Height));
  }
}

TEST(Interlace, EveryFilterEveryPassMatchesTheSequentialImage) {
  const TRawImage images[] = {RandomImage(13, 11, 8, 0, 1), RandomImage(13, 11, 16, 6, 8),
                              RandomImage(9, 7, 8, 2, 3),   RandomImage(5, 1, 16, 4, 4),
                              RandomImage(1, 1, 8, 6, 4),   RandomImage(17, 9, 16, 2, 6)};
  for (const TRawImage& image : images)
    for (uint8_t filter = 0; filter <= 4; ++filter) {
      SCOPED_TRACE("colour type " + std::to_string(image.ColorType) + " depth " + std::to_string(image.Depth) +
                   " filter " + std::to_string(filter));
      TPNGObject sequential, interlaced;
      LoadBytes(sequential, TPngBuilder()
                                .Header(image.Width, image.Height, image.Depth, image.ColorType)
                                .ImageData(ImageData(image, false, filter))
                                .End()
                                .Bytes());
      LoadBytes(interlaced, TPngBuilder()
                                .Header(image.Width, image.Height, image.Depth, image.ColorType, 1)
                                .ImageData(ImageData(image, true, filter))
                                .End()
                                .Bytes());
      ExpectSameBuffer(sequential, interlaced);
      EXPECT_EQ(interlaced.InterlaceMethod(), 1);
    }
}

}  // namespace
