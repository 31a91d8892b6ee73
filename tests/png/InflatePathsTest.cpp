// Image data is inflated whole where it can be and as a stream elsewhere;
// both readers must come to the same outcome for every file: the same
// exception class and message, the same chunks and the same pixels. The
// files are PngSuite (the corrupt ones included), the crashers (the fuzz
// targets' seeds) and damaged copies of every valid PngSuite file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "PngTestSupport.h"
#include "platform/base/Exceptions.h"
#include "png/ZlibHelpers.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"
#include "tests/support/TestData.h"

namespace {

struct TOutcome {
  std::string Failure;  // class and message, empty after a load
  std::string Chunks;
  TBytes Pixels;
  bool Whole = false;
};

TOutcome Load(const TBytes& file, uint64_t wholeLimit) {
  TOutcome out;
  TPNGObject png;
  png.SetWholeInflateLimit(wholeLimit);
  try {
    LoadBytes(png, file);
  } catch (const Exception& e) {
    out.Failure = std::string(e.ClassName()) + ": " + e.Message();
  }
  out.Chunks = ChunkTypes(png);
  if (auto* idat = png.Chunks().FirstOfClass<TChunkIDAT>()) out.Whole = idat->InflatedWhole();
  if (png.HasHeader() && png.HeaderChunk().HasBuffer()) {
    const TChunkIHDR& h = png.HeaderChunk();
    const uint64_t rows = uint64_t(h.RowBytes()) * h.Header().Height;
    out.Pixels.assign(h.Pixels(), h.Pixels() + rows);
    if (h.AlphaPlane())
      out.Pixels.insert(out.Pixels.end(), h.AlphaPlane(), h.AlphaPlane() + h.Header().Width * h.Header().Height);
    if (h.LowBytes()) out.Pixels.insert(out.Pixels.end(), h.LowBytes(), h.LowBytes() + rows);
  }
  return out;
}

// Loads the file through both readers; returns the whole reader's outcome.
TOutcome ExpectSameOutcome(const TBytes& file) {
  const TOutcome whole = Load(file, DefaultWholeInflateLimit);
  const TOutcome streamed = Load(file, 0);
  EXPECT_FALSE(streamed.Whole);
  EXPECT_EQ(whole.Failure, streamed.Failure);
  EXPECT_EQ(whole.Chunks, streamed.Chunks);
  EXPECT_TRUE(whole.Pixels == streamed.Pixels) << "pixels differ";
  return whole;
}

struct TChunkBytes {
  std::string Type;
  TBytes Data;
};

std::vector<TChunkBytes> SplitChunks(const TBytes& file) {
  std::vector<TChunkBytes> chunks;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | file[at + 2] << 8 | file[at + 3];
    if (length > file.size() - at - 12) break;
    chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                      TBytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

// The file with its image data replaced by data, cut into chunks of
// chunkSize bytes, and extra chunks after the data.
TBytes WithImageData(const std::vector<TChunkBytes>& chunks, const TBytes& data, size_t chunkSize,
                     const TBytes& extraChunks = {}) {
  TPngBuilder b;
  bool written = false;
  for (const TChunkBytes& c : chunks) {
    if (c.Type != "IDAT") {
      b.Chunk(c.Type, c.Data);
      continue;
    }
    if (written) continue;
    written = true;
    std::vector<size_t> sizes(data.size() / chunkSize, chunkSize);
    if (!sizes.empty() && data.size() % chunkSize == 0) sizes.pop_back();
    b.SplitImageData(data, sizes).Raw(extraChunks);
  }
  return b.Bytes();
}

// Damaged copies of a valid file, by name.
std::vector<std::pair<std::string, TBytes>> DamagedCopies(const TBytes& file) {
  const std::vector<TChunkBytes> chunks = SplitChunks(file);
  TBytes stream;
  for (const TChunkBytes& c : chunks)
    if (c.Type == "IDAT") stream.insert(stream.end(), c.Data.begin(), c.Data.end());
  TBytes raw;
  std::string error;
  InflateWholeBuffer(stream.data(), stream.size(), raw, error);
  std::vector<std::pair<std::string, TBytes>> out;
  auto add = [&](const std::string& name, TBytes data, size_t chunkSize = 1 << 20, const TBytes& extra = {}) {
    out.emplace_back(name, WithImageData(chunks, data, chunkSize, extra));
  };
  add("in small chunks", stream, 37);
  TBytes badAdler = stream;
  badAdler.back() ^= 1;
  add("wrong Adler-32", badAdler);
  TBytes trailing = stream;
  trailing.insert(trailing.end(), 16, 0xA5);
  add("bytes after the stream", trailing);
  TBytes longer = raw;
  longer.insert(longer.end(), 100, 7);
  add("inflates past the image", Compress(longer));
  add("ends before the image", Compress(TBytes(raw.begin(), raw.begin() + raw.size() / 2)));
  add("cut in half", TBytes(stream.begin(), stream.begin() + stream.size() / 2), 50);
  TBytes flipped = stream;
  flipped[flipped.size() / 2] ^= 0x55;
  add("a byte flipped", flipped);
  TBytes noTrailer(stream.begin(), stream.end() - 4);
  add("no checksum", noTrailer);
  // A chunk of the builder's file, without the signature in front.
  const TBytes badChunk = TPngBuilder().BadCrcChunk("IDAT", {1, 2, 3}).Bytes();
  add("bad CRC in a later chunk", stream, 1 << 20, TBytes(badChunk.begin() + 8, badChunk.end()));
  return out;
}

TEST(InflatePaths, SuiteAndCrashersComeOutTheSame) {
  int whole = 0;
  for (const std::string& name : SuiteFileNames(TTestSuite::Png, ".png")) {
    SCOPED_TRACE(name);
    const TOutcome o = ExpectSameOutcome(ReadFileBytes(PngSuiteFile(name)));
    // Every valid file is inflated whole.
    if (name[0] != 'x') {
      EXPECT_TRUE(o.Whole && o.Failure.empty()) << o.Failure;
    }
    whole += o.Whole;
  }
  EXPECT_GT(whole, 100);
  for (const auto& entry : std::filesystem::directory_iterator("tests/png/crashers")) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().string());
    ExpectSameOutcome(ReadFileBytes(entry.path().string()));
  }
}

TEST(InflatePaths, DamagedCopiesOfTheSuiteComeOutTheSame) {
  for (const std::string& name : SuiteFileNames(TTestSuite::Png, ".png")) {
    if (name[0] == 'x') continue;
    for (const auto& [damage, bytes] : DamagedCopies(ReadFileBytes(PngSuiteFile(name)))) {
      SCOPED_TRACE(name + ", " + damage);
      const TOutcome o = ExpectSameOutcome(bytes);
      if (damage == "in small chunks") {
        EXPECT_TRUE(o.Whole);
      }
    }
  }
}

// 32 x 32 RGB: 32 rows of 1 + 96 bytes inflated; a limit below that
// streams the image.
TEST(InflatePaths, DataAboveTheLimitIsStreamed) {
  const TBytes file = ReadFileBytes(PngSuiteFile("basn2c08.png"));
  EXPECT_TRUE(Load(file, 32 * 97).Whole);
  EXPECT_FALSE(Load(file, 32 * 97 - 1).Whole);
}

}  // namespace
