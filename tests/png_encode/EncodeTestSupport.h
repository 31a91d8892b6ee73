#pragma once
// Support for the encoder, conversion and drawing tests: libpng as the
// independent decoder of written files, a chunk walker with zlib's CRC,
// images of every pixel layout built straight into a PNG object, and the
// samples the encoder must write for them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png/PngObject.h"
#include "tests/support/ReferenceFilters.h"
#include "tests/support/TestData.h"

using TBytes = std::vector<uint8_t>;

// A PNG file as libpng reads it, without transformations: rows of raw PNG
// samples (deinterlaced), big-endian at 16 bits.
struct TDecodedPng {
  uint32_t Width = 0, Height = 0;
  int BitDepth = 0, ColorType = 0, Interlace = 0;
  std::vector<TBytes> Rows;
  std::vector<uint8_t> Palette;  // 3 bytes per entry
  std::vector<uint8_t> Transparency;
  uint16_t TransparentGrey = 0, TransparentRgb[3] = {0, 0, 0};
  bool HasGamma = false;
  uint32_t Gamma = 0;  // x 100000
  std::string Error;   // libpng's message when it refused the file

  int Channels() const;
  // Sample c of pixel (x, y) as stored (0 to 2^depth - 1).
  unsigned Sample(uint32_t x, uint32_t y, int c) const;
};

TDecodedPng DecodeWithLibpng(const TBytes& file);

struct TChunkRecord {
  std::string Type;
  TBytes Data;
  bool CrcOk = false;
};
std::vector<TChunkRecord> WalkChunks(const TBytes& file);
std::string ChunkOrder(const TBytes& file);  // "IHDR IDAT IEND"
// The payloads of all IDAT chunks, joined and inflated.
TBytes InflatedImageData(const TBytes& file);
TBytes Inflate(const TBytes& compressed);

// PngSuite's valid files (the corrupt ones start with x), sorted.
std::vector<std::string> ValidSuiteFiles();

TBytes SaveToBytes(TPNGObject& png);
void LoadFromBytes(TPNGObject& png, const TBytes& bytes);
TBytes FileBytes(const std::string& fileName);

// Replaces png's chunks by IHDR, PLTE (palette images), IDAT and IEND for
// an image of the given layout, with a zeroed buffer.
void BuildImage(TPNGObject& png, uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth);
// Fills every pixel cell and alpha byte with values from seed; with
// fewValues only a handful of values, so that rows repeat bytes.
void FillImage(TPNGObject& png, uint32_t seed, bool fewValues);

// The PNG samples the encoder writes for pixel (x, y): cells as stored,
// colour bytes through the inverse gamma table, high bytes with a zero low
// byte at 16 bits.
unsigned ExpectedSample(const TPNGObject& png, uint32_t x, uint32_t y, int channel);
int ChannelsOf(uint8_t colorType);

// Compares every sample of the decoded file with ExpectedSample.
::testing::AssertionResult SamplesMatch(const TPNGObject& png, const TDecodedPng& decoded);

// The reference encoder, from the PNG standard's definitions: filter type t
// of raw over above with pixel distance s; the filter the codec must choose
// (longest run of bytes repeated at distance 1 or 2, ties to the lower
// type, None when no candidate has a run); the whole filtered stream the
// encoder must deflate.
TBytes Filtered(int t, const TBytes& raw, const TBytes& above, size_t s);
int ReferenceChoice(const TBytes& raw, const TBytes& above, TFilterSet filters, size_t s);
TBytes ReferenceStream(const TPNGObject& png, bool interlaced, TFilterSet filters);

class TCodecEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};
