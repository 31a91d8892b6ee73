// Every valid PngSuite file, loaded and saved again sequentially and with
// Adam7 under every filter set: libpng reads back exactly what the buffer
// holds, the stream is the predicted one, and the samples are the original
// file's under the codec's documented mappings.

#include <dirent.h>
#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

// The sample the re-encoded file must hold for a sample v of the original:
// 2-bit grey becomes its 4-bit value, 16-bit samples keep their high byte,
// colour samples pass the gamma table and back.
unsigned Mapped(const TPNGObject& png, const TDecodedPng& original, unsigned v, int channel) {
  const bool colour = (original.ColorType == 2 || original.ColorType == 6) && channel < 3;
  if (original.BitDepth == 2) return original.ColorType == 0 ? 5 * v : v;
  if (original.BitDepth == 16) {
    const unsigned high = v >> 8;
    return (colour ? png.InverseGammaTable()[png.GammaTable()[high]] : high) << 8;
  }
  return colour ? png.InverseGammaTable()[png.GammaTable()[v]] : v;
}

class PngSuiteEncode : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteEncode, ReencodedFilesHoldTheOriginalSamples) {
  const TBytes originalFile = FileBytes(PngSuiteFile(GetParam()));
  const TDecodedPng original = DecodeWithLibpng(originalFile);
  ASSERT_TRUE(original.Error.empty()) << original.Error;
  // Every one of the 32 filter sets, the empty one included.
  for (unsigned set = 0; set < 32; ++set)
    for (int interlace : {0, 1}) {
      const TFilterSet filters = static_cast<TFilterSet>(set);
      SCOPED_TRACE("filters " + std::to_string(filters) + " interlace " + std::to_string(interlace));
      TPNGObject png;
      LoadFromBytes(png, originalFile);
      png.SetFilters(filters);
      png.SetInterlaceMethod(static_cast<uint8_t>(interlace));
      const TBytes file = SaveToBytes(png);
      ASSERT_EQ(png.HeaderChunk().Header().BitDepth, original.BitDepth == 2 ? 4 : original.BitDepth);
      ASSERT_EQ(InflatedImageData(file), ReferenceStream(png, interlace == 1, filters));
      const TDecodedPng decoded = DecodeWithLibpng(file);
      ASSERT_TRUE(SamplesMatch(png, decoded));
      ASSERT_EQ(decoded.Interlace, interlace);
      for (uint32_t y = 0; y < original.Height; ++y)
        for (uint32_t x = 0; x < original.Width; ++x)
          for (int c = 0; c < original.Channels(); ++c)
            ASSERT_EQ(decoded.Sample(x, y, c), Mapped(png, original, original.Sample(x, y, c), c))
                << "pixel (" << x << ", " << y << ") channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(AllValidFiles, PngSuiteEncode, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

}  // namespace
