// PngSuite against libpng: every valid file's pixel buffer equals libpng's
// decode after this codec's mappings; every corrupt file fails with its
// class; load, save and load again keeps the buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "PngTestSupport.h"
#include "platform/base/Exceptions.h"
#include "png/ChunkRegistry.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunktRNS.h"
#include "tests/support/LibpngReference.h"
#include "tests/support/TestData.h"

namespace {

// The valid files, or the corrupt ones (their names start with x).
std::vector<std::string> SuiteFiles(bool corrupt) {
  std::vector<std::string> files;
  for (const std::string& name : SuiteFileNames(TTestSuite::Png, ".png"))
    if (name == MissingSuiteFile || (name[0] == 'x') == corrupt) files.push_back(name);
  return files;
}

using TReference = TLibpngImage;

// The gamma table the codec must have built from a gAMA value.
TGammaTable ExpectedGamma(uint32_t value) {
  TGammaTable table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  if (value == 0) return table;
  const double exponent = 1.0 / (value / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::nearbyint(std::pow(i / 255.0, exponent) * 255.0));
  return table;
}

unsigned Sample(const TBytes& row, uint32_t x, int depth) {
  const uint64_t bit = uint64_t{x} * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

unsigned Cell(const uint8_t* row, uint32_t x, int bitCount) {
  const uint64_t bit = uint64_t{x} * bitCount;
  return (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
}

// What one pixel of the buffer holds: cell bytes (1 or 3), low bytes, alpha.
struct TPixel {
  unsigned Cell[3] = {0, 0, 0};
  unsigned Low[3] = {0, 0, 0};
  unsigned Alpha = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

std::string Describe(const TPixel& p) {
  return std::to_string(p.Cell[0]) + "," + std::to_string(p.Cell[1]) + "," + std::to_string(p.Cell[2]) + " low " +
         std::to_string(p.Low[0]) + "," + std::to_string(p.Low[1]) + "," + std::to_string(p.Low[2]) + " alpha " +
         std::to_string(p.Alpha);
}

TPixel ExpectedPixel(const TReference& ref, const TGammaTable& g, uint32_t x, uint32_t y) {
  const TBytes& row = ref.Rows[y];
  const int d = ref.BitDepth;
  TPixel p;
  auto colour = [&](const uint8_t* s, int sampleBytes) {
    for (int k = 0; k < 3; ++k) {
      p.Cell[k] = g[s[(2 - k) * sampleBytes]];
      if (sampleBytes == 2) p.Low[k] = g[s[(2 - k) * 2 + 1]];
    }
  };
  switch (ref.ColorType) {
    case 0:
      if (d == 16) {
        p.Cell[0] = row[2 * x];
        p.Low[0] = row[2 * x + 1];
      } else {
        p.Cell[0] = d == 2 ? 5 * Sample(row, x, 2) : Sample(row, x, d);
      }
      break;
    case 3:
      p.Cell[0] = Sample(row, x, d);
      break;
    case 2:
      colour(&row[x * 3 * (d / 8)], d / 8);
      break;
    case 4:
      p.Cell[0] = row[x * 2 * (d / 8)];
      if (d == 16) p.Low[0] = row[4 * x + 1];
      p.Alpha = row[x * 2 * (d / 8) + d / 8];
      break;
    case 6:
      colour(&row[x * 4 * (d / 8)], d / 8);
      p.Alpha = row[x * 4 * (d / 8) + 3 * (d / 8)];
      break;
  }
  return p;
}

TPixel ActualPixel(const TChunkIHDR& h, uint32_t x, uint32_t y, bool withLow) {
  TPixel p;
  const int64_t offset = int64_t{h.RowBytes()} * (h.Header().Height - 1 - y);
  const uint8_t* row = h.Pixels() + offset;
  if (h.BitCount() == 24) {
    for (int k = 0; k < 3; ++k) {
      p.Cell[k] = row[3 * x + k];
      if (h.LowBytes() && withLow) p.Low[k] = h.LowBytes()[offset + 3 * x + k];
    }
  } else {
    p.Cell[0] = Cell(row, x, h.BitCount());
    if (h.LowBytes() && withLow) p.Low[0] = h.LowBytes()[offset + x];
  }
  if (h.AlphaPlane()) p.Alpha = h.AlphaPlane()[uint64_t{h.Header().Width} * y + x];
  return p;
}

// Compares every pixel and the colour table; returns the first difference.
std::string CompareWithReference(const TPNGObject& png, const TReference& ref) {
  const TChunkIHDR& h = png.HeaderChunk();
  if (h.Header().Width != ref.Width || h.Header().Height != ref.Height) return "size differs";
  const TGammaTable gamma = ExpectedGamma(ref.Gamma);
  if (png.GammaTable() != gamma) return "gamma table differs";
  for (uint32_t y = 0; y < ref.Height; ++y)
    for (uint32_t x = 0; x < ref.Width; ++x) {
      const TPixel want = ExpectedPixel(ref, gamma, x, y), got = ActualPixel(h, x, y, true);
      if (!(want == got))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": want " + Describe(want) + " got " +
               Describe(got);
    }
  if (ref.ColorType == 3) {
    for (size_t i = 0; i < ref.Palette.size(); ++i) {
      const RGBQUAD& q = h.BitmapInfo().bmiColors[i];
      if (q.rgbRed != gamma[ref.Palette[i].red] || q.rgbGreen != gamma[ref.Palette[i].green] ||
          q.rgbBlue != gamma[ref.Palette[i].blue])
        return "palette entry " + std::to_string(i) + " differs";
    }
    if (png.Chunks().FirstOfClass<TChunkPLTE>()->FEntryCount != static_cast<int>(ref.Palette.size()))
      return "palette count differs";
  }
  if (ref.ColorType == 0 || ref.ColorType == 4) {
    const int entries = 1 << h.BitCount();
    if (h.BitmapInfo().bmiHeader.biClrUsed != static_cast<DWORD>(entries)) return "grey ramp size differs";
    for (int i = 0; i < entries; ++i) {
      const uint8_t level = gamma[i * 255 / (entries - 1)];
      const RGBQUAD& q = h.BitmapInfo().bmiColors[i];
      if (q.rgbRed != level || q.rgbGreen != level || q.rgbBlue != level)
        return "grey ramp entry " + std::to_string(i) + " differs";
    }
  }
  if (!ref.Transparency.empty()) {
    const auto* trns = png.Chunks().FirstOfClass<TChunktRNS>();
    for (size_t i = 0; i < 256; ++i)
      if (trns->FAlphaValues[i] != (i < ref.Transparency.size() ? ref.Transparency[i] : 255))
        return "transparency entry " + std::to_string(i) + " differs";
  }
  return "";
}

class PngSuiteValid : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteValid, BufferEqualsLibpngDecode) {
  const std::string path = PngSuiteFile(GetParam());
  TReference ref;
  ASSERT_TRUE(DecodeWithLibpng(path, TLibpngOutput::Samples, ref));
  TPNGObject png;
  LoadBytes(png, ReadFileBytes(path));
  EXPECT_EQ(CompareWithReference(png, ref), "");
  EXPECT_EQ(png.InterlaceMethod(), png.HeaderChunk().Header().InterlaceMethod);
}

// The image-data chunks are counted once, and cHRM is dropped.
TEST_P(PngSuiteValid, ChunkListHoldsOneImageDataChunk) {
  TPNGObject png;
  LoadBytes(png, ReadFileBytes(PngSuiteFile(GetParam())));
  const std::string types = " " + ChunkTypes(png) + " ";
  EXPECT_EQ(types.find(" IDAT "), types.rfind(" IDAT ")) << types;
  EXPECT_EQ(types.find("cHRM"), std::string::npos);
  EXPECT_EQ(types.substr(0, 6), " IHDR ");
  EXPECT_EQ(types.substr(types.size() - 6), " IEND ");
}

// Splits a file into its chunks (type and whole framed bytes).
std::vector<std::pair<std::string, TBytes>> FramedChunks(const TBytes& file) {
  std::vector<std::pair<std::string, TBytes>> chunks;
  for (size_t p = 8; p + 12 <= file.size();) {
    const size_t n = (size_t{file[p]} << 24) | (size_t{file[p + 1]} << 16) | (size_t{file[p + 2]} << 8) | file[p + 3];
    chunks.emplace_back(std::string(file.begin() + p + 4, file.begin() + p + 8),
                        TBytes(file.begin() + p, file.begin() + p + 12 + n));
    p += 12 + n;
  }
  return chunks;
}

bool IsRegistered(const std::string& type) {
  TPNGObject owner;
  auto chunk = NewChunkForType(&owner, MakeChunkName(type));
  return &chunk->ClassType() != &TChunk::StaticClass();
}

TEST_P(PngSuiteValid, SavedFileLoadsToTheSameBuffer) {
  const TBytes original = ReadFileBytes(PngSuiteFile(GetParam()));
  TPNGObject first;
  LoadBytes(first, original);
  const TBytes saved = SaveBytes(first);
  TPNGObject second;
  LoadBytes(second, saved);
  const TChunkIHDR& a = first.HeaderChunk();
  const TChunkIHDR& b = second.HeaderChunk();
  ASSERT_EQ(a.Header().Width, b.Header().Width);
  ASSERT_EQ(a.Header().Height, b.Header().Height);
  ASSERT_EQ(a.BitCount(), b.BitCount());
  for (uint32_t y = 0; y < a.Header().Height; ++y)
    for (uint32_t x = 0; x < a.Header().Width; ++x) {
      const TPixel pa = ActualPixel(a, x, y, false), pb = ActualPixel(b, x, y, false);
      ASSERT_EQ(pa, pb) << "pixel " << x << "," << y << ": " << Describe(pa) << " / " << Describe(pb);
    }
  EXPECT_EQ(0, std::memcmp(a.BitmapInfo().bmiColors, b.BitmapInfo().bmiColors, sizeof(a.BitmapInfo().bmiColors)));
  // Chunks of unregistered types come back byte for byte, in order.
  std::vector<TBytes> before, after;
  for (const auto& [type, bytes] : FramedChunks(original))
    if (type != "cHRM" && !IsRegistered(type)) before.push_back(bytes);
  for (const auto& [type, bytes] : FramedChunks(saved))
    if (!IsRegistered(type)) after.push_back(bytes);
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteValid, testing::ValuesIn(SuiteFiles(false)),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

struct TCorruptCase {
  const char* File;
  const char* ExceptionClass;
  const char* ChunksLeft;
};

const TCorruptCase CorruptCases[] = {
    {"xc1n0g08.png", "EPngInvalidIHDR", "IHDR"},
    {"xc9n2c08.png", "EPngInvalidIHDR", "IHDR"},
    {"xcrn0g04.png", "EPNGInvalidFileHeader", ""},
    {"xcsn0g01.png", "EPngInvalidCRC", "IHDR gAMA IDAT"},
    {"xd0n2c08.png", "EPngInvalidIHDR", "IHDR gAMA IDAT"},
    {"xd3n2c08.png", "EPngInvalidIHDR", "IHDR gAMA IDAT"},
    {"xd9n2c08.png", "EPngInvalidIHDR", "IHDR gAMA IDAT"},
    {"xdtn0g01.png", "EPNGNoImageData", "IHDR gAMA IEND"},
    {"xhdn0g08.png", "EPngInvalidCRC", "IHDR"},
    {"xlfn0g04.png", "EPNGInvalidFileHeader", ""},
    {"xs1n0g01.png", "EPNGInvalidFileHeader", ""},
    {"xs2n0g01.png", "EPNGInvalidFileHeader", ""},
    {"xs4n0g01.png", "EPNGInvalidFileHeader", ""},
    {"xs7n0g01.png", "EPNGInvalidFileHeader", ""},
};

TEST(PngSuiteCorrupt, EveryFileFailsWithItsClassAndKeepsWhatWasRead) {
  SuiteFolder(TTestSuite::Png);  // fails here without the data
  std::map<std::string, const TCorruptCase*> cases;
  for (const TCorruptCase& c : CorruptCases) cases[c.File] = &c;
  size_t tried = 0;
  for (const std::string& file : SuiteFiles(true)) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(cases.count(file)) << "no expectation for " << file;
    TPNGObject png;
    // A previous image never survives a failed load.
    LoadBytes(png, ReadFileBytes(PngSuiteFile("basn0g08.png")));
    EXPECT_EQ(LoadFailure(png, ReadFileBytes(PngSuiteFile(file))), cases[file]->ExceptionClass);
    EXPECT_EQ(ChunkTypes(png), cases[file]->ChunksLeft);
    ++tried;
  }
  EXPECT_EQ(tried, std::size(CorruptCases)) << "corrupt files missing from the suite";
}

}  // namespace
