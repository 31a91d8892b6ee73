#include "EncodeTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"

namespace {

struct TReadSource {
  const TBytes* File;
  size_t Position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<TReadSource*>(png_get_io_ptr(png));
  if (source->Position + count > source->File->size()) png_error(png, "read past the end");
  std::memcpy(out, source->File->data() + source->Position, count);
  source->Position += count;
}

void RecordError(png_structp png, png_const_charp message) {
  auto* decoded = static_cast<TDecodedPng*>(png_get_error_ptr(png));
  decoded->Error = message;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: nothing with a destructor is
// created between setjmp and the end of the reading.
void ReadWithLibpng(png_structp png, png_infop info, TDecodedPng& d, std::vector<png_bytep>& rowPointers) {
  if (setjmp(png_jmpbuf(png))) return;
  png_read_info(png, info);
  png_uint_32 width, height;
  int bitDepth, colorType, interlace;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  d.Width = width, d.Height = height, d.BitDepth = bitDepth, d.ColorType = colorType, d.Interlace = interlace;
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  d.Rows.assign(height, TBytes(rowBytes));
  rowPointers.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = d.Rows[y].data();
  png_read_image(png, rowPointers.data());
  png_read_end(png, nullptr);
  png_colorp palette;
  int entries;
  if (png_get_PLTE(png, info, &palette, &entries))
    for (int i = 0; i < entries; ++i)
      d.Palette.insert(d.Palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
  png_bytep alphas;
  int count;
  png_color_16p colour;
  if (png_get_tRNS(png, info, &alphas, &count, &colour)) {
    if (colorType == 3) d.Transparency.assign(alphas, alphas + count);
    if (colour) {
      d.TransparentGrey = colour->gray;
      d.TransparentRgb[0] = colour->red, d.TransparentRgb[1] = colour->green, d.TransparentRgb[2] = colour->blue;
    }
  }
  png_fixed_point gamma;
  if (png_get_gAMA_fixed(png, info, &gamma)) d.HasGamma = true, d.Gamma = static_cast<uint32_t>(gamma);
}

}  // namespace

int ChannelsOf(uint8_t colorType) {
  switch (colorType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

int TDecodedPng::Channels() const { return ChannelsOf(static_cast<uint8_t>(ColorType)); }

unsigned TDecodedPng::Sample(uint32_t x, uint32_t y, int c) const {
  const TBytes& row = Rows[y];
  const uint64_t index = uint64_t{x} * Channels() + c;
  if (BitDepth == 16) return (row[2 * index] << 8) | row[2 * index + 1];
  if (BitDepth == 8) return row[index];
  const uint64_t bit = index * BitDepth;
  return (row[bit / 8] >> (8 - BitDepth - bit % 8)) & ((1u << BitDepth) - 1);
}

TDecodedPng DecodeWithLibpng(const TBytes& file) {
  TDecodedPng decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoded, RecordError, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  // Files written by the codec must pass libpng's checks, CRCs included.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  TReadSource source{&file, 0};
  png_set_read_fn(png, &source, ReadFromMemory);
  std::vector<png_bytep> rowPointers;
  ReadWithLibpng(png, info, decoded, rowPointers);
  png_destroy_read_struct(&png, &info, nullptr);
  return decoded;
}

std::vector<TChunkRecord> WalkChunks(const TBytes& file) {
  std::vector<TChunkRecord> chunks;
  size_t p = 8;
  while (p + 12 <= file.size()) {
    const uint32_t length = (uint32_t{file[p]} << 24) | (file[p + 1] << 16) | (file[p + 2] << 8) | file[p + 3];
    if (p + 12 + length > file.size()) break;
    TChunkRecord chunk;
    chunk.Type.assign(reinterpret_cast<const char*>(&file[p + 4]), 4);
    chunk.Data.assign(file.begin() + p + 8, file.begin() + p + 8 + length);
    const uint32_t crc = static_cast<uint32_t>(::crc32(0, &file[p + 4], 4 + length));
    const size_t c = p + 8 + length;
    chunk.CrcOk = crc == ((uint32_t{file[c]} << 24) | (file[c + 1] << 16) | (file[c + 2] << 8) | file[c + 3]);
    chunks.push_back(std::move(chunk));
    p += 12 + length;
  }
  return chunks;
}

std::string ChunkOrder(const TBytes& file) {
  std::string order;
  for (const TChunkRecord& c : WalkChunks(file)) order += (order.empty() ? "" : " ") + c.Type;
  return order;
}

TBytes Inflate(const TBytes& compressed) {
  TBytes out;
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  uint8_t buffer[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  EXPECT_EQ(result, Z_STREAM_END) << "the image data is not one complete zlib stream";
  return out;
}

TBytes InflatedImageData(const TBytes& file) {
  TBytes joined;
  for (const TChunkRecord& c : WalkChunks(file))
    if (c.Type == "IDAT") joined.insert(joined.end(), c.Data.begin(), c.Data.end());
  return Inflate(joined);
}

std::vector<std::string> ValidSuiteFiles() {
  std::vector<std::string> names;
  for (const std::string& name : SuiteFileNames(TTestSuite::Png, ".png"))
    if (name[0] != 'x') names.push_back(name);
  return names;
}

TBytes SaveToBytes(TPNGObject& png) {
  TMemoryStream stream;
  png.WriteToStream(stream);
  return stream.TakeBytes();
}

void LoadFromBytes(TPNGObject& png, const TBytes& bytes) {
  TMemoryStream stream(bytes);
  png.ReadFromStream(stream);
}

TBytes FileBytes(const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  return stream.TakeBytes();
}

void BuildImage(TPNGObject& png, uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth) {
  png.ClearChunks();
  auto* header = new TChunkIHDR(&png);
  png.Chunks().AppendItem(header);
  TIHDRHeader record;
  record.Width = width;
  record.Height = height;
  record.ColorType = colorType;
  record.BitDepth = bitDepth;
  header->SetHeader(record);
  // Layouts without pixel format and empty images get no buffer, as a
  // load leaves them.
  if (width > 0 && height > 0 && DibBitCountFor(colorType, bitDepth) != 0) header->PrepareImageBuffer();
  if (colorType == 3) {
    auto* palette = new TChunkPLTE(&png);
    png.Chunks().AppendItem(palette);
    palette->FEntryCount = std::min(256, 1 << std::max(1, header->BitCount()));
  }
  png.Chunks().AppendItem(new TChunkIDAT(&png));
  png.Chunks().AppendItem(new TChunkIEND(&png));
}

void FillImage(TPNGObject& png, uint32_t seed, bool fewValues) {
  TChunkIHDR& h = png.HeaderChunk();
  std::mt19937 random(seed);
  auto next = [&] { return static_cast<uint8_t>(fewValues ? (random() % 3) * 40 : random()); };
  for (uint32_t y = 0; y < h.Header().Height; ++y) {
    uint8_t* row = png.PixelRow(static_cast<int>(y));
    // The fill bytes that pad rows to 32 bits stay zero, as in a decoded image.
    const uint64_t used = (uint64_t{h.Header().Width} * h.BitCount() + 7) / 8;
    for (uint64_t i = 0; i < used; ++i) row[i] = next();
    if (uint8_t* alpha = png.AlphaRow(static_cast<int>(y)))
      for (uint32_t x = 0; x < h.Header().Width; ++x) alpha[x] = next();
  }
}

unsigned ExpectedSample(const TPNGObject& png, uint32_t x, uint32_t y, int channel) {
  const TChunkIHDR& h = png.HeaderChunk();
  const uint8_t* row = png.PixelRow(static_cast<int>(y));
  const uint8_t* alpha = png.AlphaRow(static_cast<int>(y));
  const bool wide = h.Header().BitDepth == 16;
  const TGammaTable& inv = png.InverseGammaTable();
  unsigned value = 0;
  switch (h.Header().ColorType) {
    case 0:
    case 3: {
      const int b = h.BitCount();
      const uint64_t bit = uint64_t{x} * b;
      value = (row[bit / 8] >> (8 - b - bit % 8)) & ((1u << b) - 1);
      break;
    }
    case 2:
      value = inv[row[3 * x + 2 - channel]];
      break;
    case 4:
      value = channel == 0 ? row[x] : alpha[x];
      break;
    case 6:
      value = channel == 3 ? alpha[x] : inv[row[3 * x + 2 - channel]];
      break;
  }
  return wide ? value << 8 : value;
}

::testing::AssertionResult SamplesMatch(const TPNGObject& png, const TDecodedPng& decoded) {
  if (!decoded.Error.empty()) return ::testing::AssertionFailure() << "libpng: " << decoded.Error;
  const TChunkIHDR& h = png.HeaderChunk();
  if (decoded.Width != h.Header().Width || decoded.Height != h.Header().Height)
    return ::testing::AssertionFailure() << "size " << decoded.Width << "x" << decoded.Height;
  for (uint32_t y = 0; y < decoded.Height; ++y)
    for (uint32_t x = 0; x < decoded.Width; ++x)
      for (int c = 0; c < decoded.Channels(); ++c) {
        const unsigned expected = ExpectedSample(png, x, y, c), actual = decoded.Sample(x, y, c);
        if (expected != actual)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << ": expected "
                                               << expected << ", file has " << actual;
      }
  return ::testing::AssertionSuccess();
}

// ---- The reference: filtered rows as the PNG standard defines the filters,
// and the filter choice by repeat runs with its tie rules.

TBytes Filtered(int t, const TBytes& raw, const TBytes& above, size_t s) {
  TBytes out(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const int a = i >= s ? raw[i - s] : 0, b = above[i], c = i >= s ? above[i - s] : 0;
    const int predictor = t == 1 ? a : t == 2 ? b : t == 3 ? (a + b) / 2 : t == 4 ? ReferencePaeth(a, b, c) : 0;
    out[i] = static_cast<uint8_t>(raw[i] - predictor);
  }
  return out;
}

static uint32_t Run(const TBytes& row) {
  uint32_t run = 0;
  for (size_t j = 2; j < row.size(); ++j) run += row[j] == row[j - 1] || row[j] == row[j - 2];
  return run;
}

int ReferenceChoice(const TBytes& raw, const TBytes& above, TFilterSet filters, size_t s) {
  if (filters == 0 || filters == 1) return 0;
  int members = 0, only = 0;
  for (int t = 0; t <= 4; ++t)
    if (filters & (1 << t)) ++members, only = t;
  if (members == 1) return only;
  int best = 0;
  uint32_t bestRun = 0;
  for (int t = 0; t <= 4; ++t) {
    if (!(filters & (1 << t))) continue;
    const uint32_t run = Run(Filtered(t, raw, above, s));
    if (run > bestRun) best = t, bestRun = run;
  }
  return best;
}

// The PNG row of pass columns (first, step) of image row y, from the samples
// the encoder must write.
static TBytes ReferenceRow(const TPNGObject& png, uint32_t y, uint32_t first, uint32_t step, bool interlaced) {
  const TIHDRHeader& h = png.HeaderChunk().Header();
  const int channels = ChannelsOf(h.ColorType), depth = h.BitDepth;
  // Packed rows of a sequential save are written as stored, with whatever
  // the spare bits of their last byte hold; Adam7 repacks them.
  if (depth < 8 && !interlaced) {
    const uint8_t* stored = png.PixelRow(static_cast<int>(y));
    return TBytes(stored, stored + (uint64_t{h.Width} * depth + 7) / 8);
  }
  TBytes row;
  uint32_t bits = 0;
  for (uint32_t x = first; x < h.Width; x += step)
    for (int c = 0; c < channels; ++c) {
      const unsigned v = ExpectedSample(png, x, y, c);
      if (depth == 16) {
        row.insert(row.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
      } else {
        if (bits % 8 == 0) row.push_back(0);
        row.back() |= static_cast<uint8_t>(v << (8 - depth - bits % 8));
        bits += depth;
      }
    }
  return row;
}

TBytes ReferenceStream(const TPNGObject& png, bool interlaced, TFilterSet filters) {
  const TIHDRHeader& h = png.HeaderChunk().Header();
  const size_t stride = std::max(1, ChannelsOf(h.ColorType) * h.BitDepth / 8);
  TBytes stream;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const uint32_t firstRow = interlaced ? Adam7RowStart[pass] : 0, rowStep = interlaced ? Adam7RowStep[pass] : 1;
    const uint32_t firstColumn = interlaced ? Adam7ColumnStart[pass] : 0;
    const uint32_t columnStep = interlaced ? Adam7ColumnStep[pass] : 1;
    if (firstColumn >= h.Width) continue;
    TBytes above;
    for (uint32_t y = firstRow; y < h.Height; y += rowStep) {
      const TBytes raw = ReferenceRow(png, y, firstColumn, columnStep, interlaced);
      if (above.empty()) above.assign(raw.size(), 0);
      const int t = ReferenceChoice(raw, above, filters, stride);
      stream.push_back(static_cast<uint8_t>(t));
      const TBytes filtered = Filtered(t, raw, above, stride);
      stream.insert(stream.end(), filtered.begin(), filtered.end());
      above = raw;
    }
  }
  return stream;
}

void TCodecEnvironment::SetUp() { PngCodecStartup(); }
void TCodecEnvironment::TearDown() { PngCodecShutdown(); }
