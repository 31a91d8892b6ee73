#pragma once
// Building PNG files byte by byte for the codec's tests, with zlib's own
// CRC and deflate as independent references.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
#include "png/PngObject.h"

using TBytes = std::vector<uint8_t>;

class TPngBuilder {
 public:
  TPngBuilder();
  TPngBuilder& Chunk(const std::string& type, const TBytes& data);
  // A chunk whose stored CRC is off by one.
  TPngBuilder& BadCrcChunk(const std::string& type, const TBytes& data);
  TPngBuilder& Header(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace = 0);
  TPngBuilder& ImageData(const TBytes& compressed);
  // The compressed data cut into IDAT chunks of the given sizes (the last
  // takes the rest).
  TPngBuilder& SplitImageData(const TBytes& compressed, const std::vector<size_t>& sizes);
  TPngBuilder& End();
  TPngBuilder& Raw(const TBytes& bytes);
  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
};

TBytes Compress(const TBytes& raw, int level = 9);
TBytes Text(const std::string& text);
uint32_t ZlibCrc(const std::string& type, const TBytes& data);

// Rows with filter type 0 in front of each.
TBytes UnfilteredRows(const std::vector<TBytes>& rows);

// Loads bytes into png; the exception (if any) propagates.
void LoadBytes(TPNGObject& png, const TBytes& bytes);
TBytes SaveBytes(TPNGObject& png);
TBytes ReadFileBytes(const std::string& fileName);

// The chunk types of the object's list, in order ("IHDR IDAT IEND").
std::string ChunkTypes(const TPNGObject& png);

// Class name of the exception a load raises, "" when it succeeds.
std::string LoadFailure(TPNGObject& png, const TBytes& bytes);

// Starts the codec once for the whole test program.
class TCodecEnvironment : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};
