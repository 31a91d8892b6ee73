// Image-data encoding: what libpng reads back from written files, the
// filtered stream against a reference built from the PNG standard's
// definitions, the IDAT framing, and the refusals.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "EncodeTestSupport.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/PngErrors.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

struct TLayout {
  uint8_t ColorType, BitDepth;
};

// Every colour type and bit depth the encoder has a row encoder for.
constexpr TLayout Layouts[] = {{0, 1}, {0, 4},  {0, 8}, {0, 16}, {3, 1}, {3, 4}, {3, 8},
                               {2, 8}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

constexpr TFilterSet FilterSets[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x12, 0x0C};

struct TSize {
  uint32_t Width, Height;
};
constexpr TSize Sizes[] = {{1, 1}, {5, 3}, {13, 11}, {67, 9}};

void RandomInverseGamma(TPNGObject& png, uint32_t seed) {
  std::mt19937 random(seed);
  for (uint8_t& v : png.InverseGammaTable()) v = static_cast<uint8_t>(random());
}

std::string Describe(TLayout layout, TSize size, bool interlaced, TFilterSet filters) {
  return "colour type " + std::to_string(layout.ColorType) + " depth " + std::to_string(layout.BitDepth) + ", " +
         std::to_string(size.Width) + "x" + std::to_string(size.Height) + (interlaced ? " Adam7" : "") + ", filters " +
         std::to_string(filters);
}

// ---- Round trips of every layout, size, interlace method and filter set.

class EncodeLayout : public ::testing::TestWithParam<TLayout> {};

TEST_P(EncodeLayout, LibpngReadsTheEncodedSamplesAndTheStreamIsThePredictedOne) {
  const TLayout layout = GetParam();
  uint32_t seed = 1;
  for (TSize size : Sizes)
    for (bool interlaced : {false, true})
      for (TFilterSet filters : FilterSets) {
        const std::string what = Describe(layout, size, interlaced, filters);
        TPNGObject png;
        BuildImage(png, size.Width, size.Height, layout.ColorType, layout.BitDepth);
        ++seed;
        FillImage(png, seed, seed % 2 == 0);
        // Every third image keeps the identity tables of an image made
        // from a bitmap, which have encoders of their own.
        if (seed % 3) RandomInverseGamma(png, seed);
        png.SetInterlaceMethod(interlaced ? 1 : 0);
        png.SetFilters(filters);
        const TBytes file = SaveToBytes(png);
        ASSERT_EQ(ChunkOrder(file), layout.ColorType == 3 ? "IHDR PLTE IDAT IEND" : "IHDR IDAT IEND") << what;
        ASSERT_EQ(InflatedImageData(file), ReferenceStream(png, interlaced, filters)) << what;
        const TDecodedPng decoded = DecodeWithLibpng(file);
        ASSERT_EQ(decoded.Interlace, interlaced ? 1 : 0) << what;
        ASSERT_TRUE(SamplesMatch(png, decoded)) << what;
      }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, EncodeLayout, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<TLayout>& info) {
                           return "Type" + std::to_string(info.param.ColorType) + "Depth" +
                                  std::to_string(info.param.BitDepth);
                         });

// Images made from bitmaps (identity tables) take row encoders that move
// several cells at a time and finish the last columns one by one: every
// width from 1 to 41 crosses each of their loop bounds.
TEST(EncodeLayoutIdentity, EveryWidthWritesTheReversedCellsAndTheirAlpha) {
  for (uint8_t colorType : {2, 6})
    for (uint32_t width = 1; width <= 41; ++width) {
      const std::string what = "colour type " + std::to_string(colorType) + " width " + std::to_string(width);
      TPNGObject png;
      BuildImage(png, width, 2, colorType, 8);
      FillImage(png, width, false);
      png.SetFilters(0x01);
      const TBytes file = SaveToBytes(png);
      ASSERT_EQ(InflatedImageData(file), ReferenceStream(png, false, 0x01)) << what;
      ASSERT_TRUE(SamplesMatch(png, DecodeWithLibpng(file))) << what;
    }
}

// ---- Filter choice on rows made for its rules.

// One grey 8-bit row of the given bytes, encoded with filters; returns the
// filter byte written.
int FilterByteFor(const TBytes& row, TFilterSet filters) {
  TPNGObject png;
  BuildImage(png, static_cast<uint32_t>(row.size()), 1, 0, 8);
  std::memcpy(png.PixelRow(0), row.data(), row.size());
  png.SetFilters(filters);
  return InflatedImageData(SaveToBytes(png)).at(0);
}

TEST(ChooseRowFilter, RunsDecideAndTiesGoToTheLowerType) {
  // The default set writes Sub whatever the row.
  EXPECT_EQ(FilterByteFor({9, 200, 3, 77}, 0x02), 1);
  // 1 and 2 byte rows have no runs: None, whatever is allowed.
  EXPECT_EQ(FilterByteFor({5}, 0x1F), 0);
  EXPECT_EQ(FilterByteFor({5, 5}, 0x1E), 0);
  // A constant row: None and Sub both repeat everywhere (Sub after its
  // first byte); equal runs go to None.
  EXPECT_EQ(FilterByteFor({7, 7, 7, 7, 7, 7}, 0x1F), 0);
  // A ramp: Sub turns it into a constant, None has no repeat.
  EXPECT_EQ(FilterByteFor({1, 4, 7, 10, 13, 16, 19}, 0x1F), 1);
  // Sub and Paeth allowed, no repeat at distance 1 or 2 in either: None,
  // although None is not in the set.
  EXPECT_EQ(FilterByteFor({0, 1, 3, 6, 10, 15, 21}, 0x12), 0);
}

TEST(ChooseRowFilter, UpWritesTheFirstRowOfEveryPassUnchanged) {
  TPNGObject png;
  BuildImage(png, 9, 9, 0, 8);
  FillImage(png, 5, false);
  png.SetFilters(0x04);
  png.SetInterlaceMethod(1);
  const TBytes stream = InflatedImageData(SaveToBytes(png));
  // Pass 1: row 0, columns 0 and 8.
  ASSERT_GE(stream.size(), 3u);
  EXPECT_EQ(stream[0], 2);
  EXPECT_EQ(stream[1], png.PixelRow(0)[0]);
  EXPECT_EQ(stream[2], png.PixelRow(0)[8]);
}

// ---- Adam7 details and the interlace gamma fix.

TEST(EncodeAdam7, TinyImagesWriteOnlyThePassesTheyHave) {
  TPNGObject png;
  BuildImage(png, 1, 1, 2, 8);
  png.PixelRow(0)[0] = 10, png.PixelRow(0)[1] = 20, png.PixelRow(0)[2] = 30;
  png.SetInterlaceMethod(1);
  // One row of pass 1: one filter byte and one pixel.
  EXPECT_EQ(InflatedImageData(SaveToBytes(png)), (TBytes{1, 30, 20, 10}));

  // A 4-bit palette image 5 pixels wide: pass 1 holds column 0 alone, in
  // the high nibble of one byte.
  BuildImage(png, 5, 1, 3, 4);
  png.PixelRow(0)[0] = 0xAB, png.PixelRow(0)[1] = 0xCD, png.PixelRow(0)[2] = 0xE0;
  png.SetFilters(0x01);
  EXPECT_EQ(InflatedImageData(SaveToBytes(png)),
            (TBytes{0, 0xA0, /* pass 2: column 4 */ 0, 0xE0, /* pass 4: column 2 */ 0, 0xC0,
                    /* pass 6: columns 1 and 3 */ 0, 0xBD}));
}

TEST(EncodeAdam7, RgbaSixteenBitsKeepsItsColoursWhenInterlaced) {
  // With a gamma chunk, an interlaced and a non-interlaced save of one
  // image must give the same colours.
  TPNGObject png;
  BuildImage(png, 11, 7, 6, 16);
  FillImage(png, 99, false);
  for (int i = 0; i < 256; ++i) png.InverseGammaTable()[i] = static_cast<uint8_t>(255 - i);
  png.SetInterlaceMethod(0);
  const TDecodedPng plain = DecodeWithLibpng(SaveToBytes(png));
  png.SetInterlaceMethod(1);
  const TDecodedPng interlaced = DecodeWithLibpng(SaveToBytes(png));
  ASSERT_TRUE(plain.Error.empty() && interlaced.Error.empty());
  EXPECT_EQ(plain.Rows, interlaced.Rows);
  EXPECT_EQ(interlaced.Sample(0, 0, 0), unsigned(255 - png.PixelRow(0)[2]) << 8);
}

// ---- Chunks and framing.

TEST(EncodeFraming, FileIsTheOneBuiltFromTheStandardByteForByte) {
  for (bool interlaced : {false, true}) {
    TPNGObject png;
    BuildImage(png, 40, 23, 2, 8);
    FillImage(png, 3, true);
    png.SetInterlaceMethod(interlaced ? 1 : 0);
    png.SetFilters(0x1F);
    const TBytes stream = ReferenceStream(png, interlaced, 0x1F);
    TBytes compressed(compressBound(stream.size()));
    z_stream z{};
    deflateInit(&z, 7);
    z.next_in = const_cast<Bytef*>(stream.data()), z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = compressed.data(), z.avail_out = static_cast<uInt>(compressed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    compressed.resize(z.total_out);
    deflateEnd(&z);

    TBytes expected = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    auto chunk = [&](const char* type, const TBytes& data) {
      const uint32_t n = static_cast<uint32_t>(data.size());
      TBytes body(type, type + 4);
      body.insert(body.end(), data.begin(), data.end());
      const uint32_t crc = static_cast<uint32_t>(::crc32(0, body.data(), static_cast<uInt>(body.size())));
      expected.insert(expected.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
      expected.insert(expected.end(), body.begin(), body.end());
      expected.insert(expected.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    chunk("IHDR", {0, 0, 0, 40, 0, 0, 0, 23, 8, 2, 0, 0, uint8_t(interlaced)});
    chunk("IDAT", compressed);
    chunk("IEND", {});
    EXPECT_EQ(SaveToBytes(png), expected) << (interlaced ? "Adam7" : "sequential");
  }
}

// Noise that deflate cannot shrink, so the stream spans many chunks.
TPNGObject& NoiseImage(TPNGObject& png, uint32_t width, uint32_t height) {
  BuildImage(png, width, height, 2, 8);
  FillImage(png, 17, false);
  return png;
}

TEST(EncodeFraming, ImageDataIsCutIntoFullChunksButTheLast) {
  for (int32_t maxSize : {65535, 100000}) {
    TPNGObject png;
    NoiseImage(png, 300, 300);
    png.SetMaxIdatSize(maxSize);
    const TBytes file = SaveToBytes(png);
    std::vector<size_t> sizes;
    for (const TChunkRecord& c : WalkChunks(file)) {
      EXPECT_TRUE(c.CrcOk) << c.Type;
      if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    }
    ASSERT_GE(sizes.size(), 3u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], static_cast<size_t>(maxSize));
    EXPECT_GE(sizes.back(), 1u);
    EXPECT_LE(sizes.back(), static_cast<size_t>(maxSize));
    EXPECT_TRUE(SamplesMatch(png, DecodeWithLibpng(file)));
  }
}

TEST(EncodeFraming, AStreamOfWholeChunksEndsWithoutAnEmptyOne) {
  // Stored (level 0) data grows by one byte per pixel of a one-row grey
  // image; find the width whose stream is exactly two chunks long.
  auto idatSizes = [](uint32_t width) {
    TPNGObject png;
    BuildImage(png, width, 1, 0, 8);
    png.SetCompressionLevel(0);
    std::vector<size_t> sizes;
    for (const TChunkRecord& c : WalkChunks(SaveToBytes(png)))
      if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    return sizes;
  };
  auto total = [&](uint32_t width) {
    size_t sum = 0;
    for (size_t s : idatSizes(width)) sum += s;
    return sum;
  };
  uint32_t low = 1, high = 2 * 65535;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (total(mid) < 2 * 65535u)
      low = mid + 1;
    else
      high = mid;
  }
  ASSERT_EQ(total(low), 2 * 65535u) << "no width gives a stream of exactly two chunks";
  EXPECT_EQ(idatSizes(low), (std::vector<size_t>{65535, 65535}));
}

// ---- Refusals.

// The bytes a failed save left in the stream, and the class it raised.
std::string SaveFailure(TPNGObject& png, TBytes& written) {
  TMemoryStream stream;
  try {
    png.WriteToStream(stream);
  } catch (const Exception& e) {
    written = stream.TakeBytes();
    return std::string(e.ClassName());
  }
  written = stream.TakeBytes();
  return "";
}

TEST(EncodeRefusals, ImagesWithoutAValidPngFormAreRefusedBeforeAnything) {
  struct TCase {
    uint32_t Width, Height;
    uint8_t ColorType, BitDepth;
    std::string Raises;
  };
  const TCase cases[] = {
      {0, 4, 2, 8, "EPngInvalidIHDR"}, {4, 0, 0, 8, "EPngInvalidIHDR"}, {4, 4, 1, 8, "EPngInvalidIHDR"},
      {4, 4, 5, 8, "EPngInvalidIHDR"}, {4, 4, 2, 4, "EPngInvalidIHDR"}, {4, 4, 6, 1, "EPngInvalidIHDR"},
      {4, 4, 4, 4, "EPngInvalidIHDR"}, {4, 4, 0, 3, "EPngInvalidIHDR"}, {4, 4, 7, 8, "EPngInvalidIHDR"},
  };
  for (const TCase& c : cases) {
    TPNGObject png;
    BuildImage(png, c.Width, c.Height, c.ColorType, c.BitDepth);
    TBytes written;
    EXPECT_EQ(SaveFailure(png, written), c.Raises) << int(c.ColorType) << "/" << int(c.BitDepth);
    EXPECT_TRUE(written.empty());
  }
}

TEST(EncodeRefusals, SettingsZlibOrTheFormatCannotTakeAreRefused) {
  TPNGObject png;
  BuildImage(png, 3, 3, 2, 8);
  TBytes written;
  png.SetCompressionLevel(10);
  EXPECT_EQ(SaveFailure(png, written), "EPNGZLIBError");
  EXPECT_TRUE(written.empty());
  png.SetCompressionLevel(9);
  png.SetInterlaceMethod(2);
  EXPECT_EQ(SaveFailure(png, written), "EPNGUnknownInterlace");
  png.SetInterlaceMethod(0);
  for (uint8_t level = 0; level <= 9; ++level) {
    png.SetCompressionLevel(level);
    EXPECT_TRUE(SamplesMatch(png, DecodeWithLibpng(SaveToBytes(png)))) << "level " << int(level);
  }
}

TEST(EncodeRefusals, AListWithoutHeaderFailsTheImageDataAsAnInvalidCast) {
  TPNGObject png;
  png.Chunks().AppendItem(new TChunkIEND(&png));
  png.Chunks().AppendItem(new TChunkIDAT(&png));
  TBytes written;
  EXPECT_EQ(SaveFailure(png, written), "EInvalidCast");
  EXPECT_TRUE(written.empty());
}

TEST(EncodeRefusals, ImageDataOfATwoBitImageWrittenOnItsOwnIsWhole) {
  TPNGObject png;
  LoadFromBytes(png, FileBytes(PngSuiteFile("basn0g02.png")));
  TChunkIDAT* imageData = nullptr;
  for (uint32_t i = 0; i < png.Chunks().SlotCount(); ++i)
    if (auto* chunk = dynamic_cast<TChunkIDAT*>(png.Chunks().ChunkAt(i))) imageData = chunk;
  ASSERT_NE(imageData, nullptr);
  TMemoryStream stream;
  EXPECT_NO_THROW(imageData->WriteChunk(stream));
  EXPECT_GT(stream.Size(), 12);
  EXPECT_EQ(png.HeaderChunk().Header().BitDepth, 4);
}

// A stream that takes only so many bytes, as a full disk does.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t room) : FRoom(room) {}
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t n = std::min(count, FRoom);
    FRoom -= n;
    return TMemoryStream::Write(buffer, n);
  }

 private:
  int64_t FRoom;
};

TEST(EncodeRefusals, AShortWriteAnywhereFailsTheSave) {
  TPNGObject png;
  BuildImage(png, 40, 30, 2, 8);
  const size_t whole = SaveToBytes(png).size();
  for (size_t room : {size_t{0}, size_t{5}, size_t{8}, size_t{20}, size_t{40}, whole / 2, whole - 4, whole - 1}) {
    TShortStream stream(static_cast<int64_t>(room));
    EXPECT_THROW(png.WriteToStream(stream), EWriteError) << "room " << room;
  }
  TShortStream roomy(static_cast<int64_t>(whole));
  EXPECT_NO_THROW(png.WriteToStream(roomy));
}

}  // namespace
