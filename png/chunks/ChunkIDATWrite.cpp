// Image-data encoding: every save re-encodes the header chunk's pixel
// buffer. Each row is brought into PNG sample order by a row encoder,
// filtered with a filter type chosen per row, deflated (large images in
// pieces on every core), and the compressed stream is cut into IDAT chunks
// of exactly FMaxIdatSize bytes but the last.

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/Crc32.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/WorkerPool.h"
#include "png/ZlibHelpers.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/RowFilters.h"

// What the row encoders need of one image, fixed for the whole save.
struct TRowEncodeFormat {
  int32_t Width = 0;
  int CellBits = 8;                  // packed grey and palette cells: 1, 4 or 8
  const uint8_t* Inverse = nullptr;  // the owner's inverse gamma table
};

namespace {

using namespace PngRowFilters;

constexpr int CurrentRowSlot = 5;

// ---- Row encoders. Each writes the pixels of one image row (or of one
// Adam7 pass over it) in PNG sample order; Interlaced selects the pass's
// columns, otherwise every column is written.

template <bool Interlaced>
struct TColumns {
  int32_t First, Step;
  TColumns(int pass) : First(Interlaced ? Adam7ColumnStart[pass] : 0), Step(Interlaced ? Adam7ColumnStep[pass] : 1) {}
};

// Grey or palette cells of 1, 4 or 8 bits: the stored row is the PNG row.
void EncodePackedRow(const TRowEncodeFormat& f, int, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  std::memcpy(dest, pixelRow, static_cast<size_t>((int64_t{f.Width} * f.CellBits + 7) / 8));
}

// The pass's cells, repacked most significant bits first; the bits after
// the last cell stay 0.
void EncodePackedPassRow(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  const int b = f.CellBits;
  const unsigned mask = (1u << b) - 1;
  const int32_t passWidth = Adam7PassWidth(pass, f.Width);
  std::memset(dest, 0, static_cast<size_t>((int64_t{passWidth} * b + 7) / 8));
  int64_t outBit = 0;
  for (int64_t x = Adam7ColumnStart[pass]; x < f.Width; x += Adam7ColumnStep[pass], outBit += b) {
    const int64_t bit = x * b;
    const unsigned cell = (pixelRow[bit / 8] >> (8 - b - bit % 8)) & mask;
    dest[outBit / 8] |= static_cast<uint8_t>(cell << (8 - b - outBit % 8));
  }
}

// 16-bit grey or palette: the stored high byte, then a zero low byte.
template <bool Interlaced>
void EncodeGrey16Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 2) {
    dest[0] = pixelRow[x];
    dest[1] = 0;
  }
}

template <bool Interlaced>
void EncodeGreyAlpha8Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t* alphaRow,
                         uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 2) {
    dest[0] = pixelRow[x];
    dest[1] = alphaRow[x];
  }
}

template <bool Interlaced>
void EncodeGreyAlpha16Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t* alphaRow,
                          uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 4) {
    dest[0] = pixelRow[x];
    dest[1] = 0;
    dest[2] = alphaRow[x];
    dest[3] = 0;
  }
}

// Colour cells are stored blue, green, red; only these three bytes pass
// through the inverse gamma table.
template <bool Interlaced>
void EncodeRgb8Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  const uint8_t* inv = f.Inverse;
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 3) {
    const uint8_t* cell = pixelRow + 3 * x;
    dest[0] = inv[cell[2]];
    dest[1] = inv[cell[1]];
    dest[2] = inv[cell[0]];
  }
}

// The same with an identity table, the usual case of images made from
// bitmaps: each cell reversed. On little-endian machines four bytes are
// moved at once (blue, green, red and the next cell's blue, reversed, are
// red, green, blue after a shift); the last cell goes byte by byte, so
// nothing is read or written beyond the row. Each routine starts at column
// x, so that the vector routines below can leave their last columns to it.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
constexpr bool LittleEndian = std::endian::native == std::endian::little;

void ReverseRgbCells(int32_t x, int32_t width, const uint8_t* pixelRow, uint8_t* dest) {
  pixelRow += 3 * int64_t{x}, dest += 3 * int64_t{x};
  if constexpr (LittleEndian)
    for (; x + 1 < width; ++x, pixelRow += 3, dest += 3) Store32(dest, __builtin_bswap32(Load32(pixelRow)) >> 8);
  for (; x < width; ++x, pixelRow += 3, dest += 3) {
    dest[0] = pixelRow[2];
    dest[1] = pixelRow[1];
    dest[2] = pixelRow[0];
  }
}

void ReverseRgbaCells(int32_t x, int32_t width, const uint8_t* pixelRow, const uint8_t* alphaRow, uint8_t* dest) {
  pixelRow += 3 * int64_t{x}, dest += 4 * int64_t{x};
  if constexpr (LittleEndian)
    for (; x + 1 < width; ++x, pixelRow += 3, dest += 4)
      Store32(dest, (__builtin_bswap32(Load32(pixelRow)) >> 8) | (uint32_t{alphaRow[x]} << 24));
  for (; x < width; ++x, pixelRow += 3, dest += 4) {
    dest[0] = pixelRow[2];
    dest[1] = pixelRow[1];
    dest[2] = pixelRow[0];
    dest[3] = alphaRow[x];
  }
}

void EncodeRgb8IdentityRow(const TRowEncodeFormat& f, int, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  ReverseRgbCells(0, f.Width, pixelRow, dest);
}

void EncodeRgba8IdentityRow(const TRowEncodeFormat& f, int, const uint8_t* pixelRow, const uint8_t* alphaRow,
                            uint8_t* dest) {
  ReverseRgbaCells(0, f.Width, pixelRow, alphaRow, dest);
}

// With SSSE3 (chosen at run time, as the build targets plain x86-64) one
// byte shuffle reverses five cells, or spreads four cells and their alpha
// bytes into four pixels. Every 16-byte load and store lies within the row:
// the vector loops stop six columns before its end (3x + 16 <= 3 width).
#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("ssse3"))) void EncodeRgb8IdentityRowSsse3(const TRowEncodeFormat& f, int,
                                                                 const uint8_t* pixelRow, const uint8_t*,
                                                                 uint8_t* dest) {
  const __m128i reverse = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t x = 0;
  for (; x + 6 <= f.Width; x += 5) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixelRow + 3 * int64_t{x}));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 3 * int64_t{x}), _mm_shuffle_epi8(cells, reverse));
  }
  ReverseRgbCells(x, f.Width, pixelRow, dest);
}

__attribute__((target("ssse3"))) void EncodeRgba8IdentityRowSsse3(const TRowEncodeFormat& f, int,
                                                                  const uint8_t* pixelRow, const uint8_t* alphaRow,
                                                                  uint8_t* dest) {
  const __m128i reverse = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i spread = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
  int32_t x = 0;
  for (; x + 6 <= f.Width; x += 4) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixelRow + 3 * int64_t{x}));
    const __m128i alpha = _mm_cvtsi32_si128(static_cast<int>(Load32(alphaRow + x)));
    const __m128i pixels = _mm_or_si128(_mm_shuffle_epi8(cells, reverse), _mm_shuffle_epi8(alpha, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * int64_t{x}), pixels);
  }
  ReverseRgbaCells(x, f.Width, pixelRow, alphaRow, dest);
}

bool HasShuffle() { return __builtin_cpu_supports("ssse3"); }
#else
constexpr TChunkIDAT::TEncodeRowRoutine EncodeRgb8IdentityRowSsse3 = nullptr;
constexpr TChunkIDAT::TEncodeRowRoutine EncodeRgba8IdentityRowSsse3 = nullptr;
bool HasShuffle() { return false; }
#endif

template <bool Interlaced>
void EncodeRgb16Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t*, uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  const uint8_t* inv = f.Inverse;
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 6) {
    const uint8_t* cell = pixelRow + 3 * x;
    dest[0] = inv[cell[2]];
    dest[1] = 0;
    dest[2] = inv[cell[1]];
    dest[3] = 0;
    dest[4] = inv[cell[0]];
    dest[5] = 0;
  }
}

template <bool Interlaced>
void EncodeRgba8Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t* alphaRow,
                    uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  const uint8_t* inv = f.Inverse;
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 4) {
    const uint8_t* cell = pixelRow + 3 * x;
    dest[0] = inv[cell[2]];
    dest[1] = inv[cell[1]];
    dest[2] = inv[cell[0]];
    dest[3] = alphaRow[x];
  }
}

// Interlaced or not, the colour bytes go through the inverse gamma table,
// so that a save does not change the colours with the interlace method.
template <bool Interlaced>
void EncodeRgba16Row(const TRowEncodeFormat& f, int pass, const uint8_t* pixelRow, const uint8_t* alphaRow,
                     uint8_t* dest) {
  const TColumns<Interlaced> c(pass);
  const uint8_t* inv = f.Inverse;
  for (int32_t x = c.First; x < f.Width; x += c.Step, dest += 8) {
    const uint8_t* cell = pixelRow + 3 * x;
    dest[0] = inv[cell[2]];
    dest[1] = 0;
    dest[2] = inv[cell[1]];
    dest[3] = 0;
    dest[4] = inv[cell[0]];
    dest[5] = 0;
    dest[6] = alphaRow[x];
    dest[7] = 0;
  }
}

struct TEncoderPair {
  TChunkIDAT::TEncodeRowRoutine Sequential;
  TChunkIDAT::TEncodeRowRoutine Adam7;
};

#define OSTRANE_ENCODERS(Name) \
  TEncoderPair { &Name<false>, &Name<true> }

// The encoders for a colour type and bit depth, both null when the
// combination has none (the pixel layout of the header then has no PNG form).
TEncoderPair EncodersFor(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case ctGrey:
    case ctPalette:
      if (bitDepth == 1 || bitDepth == 4 || bitDepth == 8) return {&EncodePackedRow, &EncodePackedPassRow};
      if (bitDepth == 16) return OSTRANE_ENCODERS(EncodeGrey16Row);
      break;
    case ctRgb:
      if (bitDepth == 8) return OSTRANE_ENCODERS(EncodeRgb8Row);
      if (bitDepth == 16) return OSTRANE_ENCODERS(EncodeRgb16Row);
      break;
    case ctGreyAlpha:
      if (bitDepth == 8) return OSTRANE_ENCODERS(EncodeGreyAlpha8Row);
      if (bitDepth == 16) return OSTRANE_ENCODERS(EncodeGreyAlpha16Row);
      break;
    case ctRgbAlpha:
      if (bitDepth == 8) return OSTRANE_ENCODERS(EncodeRgba8Row);
      if (bitDepth == 16) return OSTRANE_ENCODERS(EncodeRgba16Row);
      break;
  }
  return {nullptr, nullptr};
}

#undef OSTRANE_ENCODERS

bool IsIdentity(const TGammaTable& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

// The bits per pixel the header's buffer must have for the encoders to
// read it as they do.
// The depth the header is written with: 2-bit images hold 4-bit cells and
// are written as 4-bit ones.
uint8_t WrittenBitDepth(const TIHDRHeader& h) { return h.BitDepth == 2 ? 4 : h.BitDepth; }

bool BufferMatchesLayout(const TChunkIHDR& header) {
  const uint8_t colorType = header.Header().ColorType;
  if (!header.HasBuffer() || header.BitCount() != DibBitCountFor(colorType, WrittenBitDepth(header.Header())))
    return false;
  return !HasAlphaSample(colorType) || header.AlphaPlane();
}

// Refuses, before anything of the image data is written, what the encoder
// cannot turn into a valid PNG stream.
void CheckEncodable(const TChunkIHDR& header, const TPNGObject& owner) {
  const TIHDRHeader& h = header.Header();
  if (h.Width == 0 || h.Height == 0 || h.Width > INT32_MAX || h.Height > INT32_MAX ||
      !EncodersFor(h.ColorType, WrittenBitDepth(h)).Sequential || !BufferMatchesLayout(header))
    RaisePngError<EPngInvalidIHDR>(PngText::SInvalidIHDR);
  if (owner.InterlaceMethod() > imAdam7) RaisePngError<EPNGUnknownInterlace>(PngText::SUnknownInterlace);
  // zlib itself refuses these levels when the stream is set up.
  if (owner.CompressionLevel() > 9)
    RaisePngError<EPNGZLIBError>(std::string(PngText::SZlibError) + ZlibErrorText(Z_STREAM_ERROR));
}

// The rows of the filtered stream in their order: the image's rows, or
// the Adam7 passes' rows pass after pass, each a filter-type byte and the
// row's bytes. Passes without columns or rows have no bytes at all.
struct TStreamRow {
  int PassIndex = 0;  // into the walk's passes
  int Pass = 0;       // Adam7 pass (0 without interlace)
  int32_t Y = 0;      // image row
  int32_t Step = 1;   // to the pass's next image row
  int32_t Bytes = 0;  // without the filter-type byte
  int32_t Index = 0;  // within the pass
  uint64_t Offset = 0;
  bool FirstOfPass() const { return Index == 0; }
};

class TRowWalk {
 public:
  TRowWalk(bool interlaced, const TIHDRHeader& h, int32_t rowBytes) {
    const auto height = static_cast<int32_t>(h.Height);
    if (!interlaced) {
      Add(0, 0, 1, rowBytes, height);
      return;
    }
    for (int pass = 0; pass < 7; ++pass) {
      const int32_t bytes = PngRowBytes(static_cast<uint32_t>(Adam7PassWidth(pass, static_cast<int32_t>(h.Width))),
                                        h.ColorType, h.BitDepth);
      const int32_t first = Adam7RowStart[pass], step = Adam7RowStep[pass];
      if (bytes > 0 && height > first) Add(pass, first, step, bytes, (height - first + step - 1) / step);
    }
  }
  uint64_t Total() const { return FTotal; }
  // The row whose bytes, filter-type byte included, hold stream byte offset.
  TStreamRow RowAt(uint64_t offset) const {
    int i = 0;
    while (i + 1 < static_cast<int>(FPasses.size()) && FPasses[i + 1].Offset <= offset) ++i;
    const TPass& p = FPasses[i];
    return Row(i, static_cast<int32_t>((offset - p.Offset) / (uint64_t(p.Bytes) + 1)));
  }
  // The row after row; false after the last.
  bool Next(TStreamRow& row) const {
    if (row.Index + 1 < FPasses[row.PassIndex].Rows) {
      row = Row(row.PassIndex, row.Index + 1);
      return true;
    }
    if (row.PassIndex + 1 >= static_cast<int>(FPasses.size())) return false;
    row = Row(row.PassIndex + 1, 0);
    return true;
  }

 private:
  struct TPass {
    int Pass;
    int32_t First, Step, Bytes, Rows;
    uint64_t Offset;
  };
  void Add(int pass, int32_t first, int32_t step, int32_t bytes, int32_t rows) {
    FPasses.push_back({pass, first, step, bytes, rows, FTotal});
    FTotal = CheckedAdd(FTotal, CheckedSize({uint64_t(bytes) + 1, uint64_t(rows)}));
  }
  TStreamRow Row(int i, int32_t index) const {
    const TPass& p = FPasses[i];
    return {i,
            p.Pass,
            p.First + index * p.Step,
            p.Step,
            p.Bytes,
            index,
            p.Offset + uint64_t(index) * (uint64_t(p.Bytes) + 1)};
  }
  std::vector<TPass> FPasses;
  uint64_t FTotal = 0;
};

// Filters one row after another of one image, each against the row before
// it. Slots: 0 the previous row (unfiltered), 1 to 4 the candidates of the
// allowed filters, 5 the current row from the row encoder; each has a
// byte in front of its row for the filter type, so that the filtered row
// goes to deflate in one piece.
class TRowFilterer {
 public:
  TRowFilterer(TFilterSet filters, uint32_t pixelBytes, int32_t rowBytes) : FFilters(filters), FPixelBytes(pixelBytes) {
    const uint64_t slotBytes = CheckedAdd(static_cast<uint64_t>(rowBytes), 1);
    FSlots[CurrentRowSlot] = AllocateZeroed(slotBytes);
    FSlots[0] = AllocateZeroed(slotBytes);
    for (int t = int(TFilter::pfSub); t <= int(TFilter::pfPaeth); ++t)
      if (filters & FilterBit(TFilter(t))) FSlots[t] = AllocateZeroed(slotBytes);
  }
  // Where the row encoder puts the current row.
  uint8_t* Current() { return RowOf(FSlots[CurrentRowSlot]); }
  // The first row of the image or of a pass has zeros above it.
  void ClearPrevious(int32_t bytes) { std::memset(RowOf(FSlots[0]), 0, static_cast<size_t>(bytes)); }
  // The current row becomes the previous one as it is, unfiltered.
  void KeepAsPrevious() { std::swap(FSlots[0], FSlots[CurrentRowSlot]); }
  // Filters the current row of n bytes with the filter type the row
  // chooses; returns the filter-type byte followed by the filtered row,
  // valid until the next call. The current row becomes the previous one.
  const uint8_t* Filter(uint32_t n) {
    const uint8_t best = Choose(n);
    uint8_t* framed = FSlots[best].get();
    framed[0] = best;
    return framed;
  }

 private:
  static uint8_t* RowOf(const TZeroedBlock& slot) { return slot.get() + 1; }
  uint8_t Choose(uint32_t n);

  std::array<TZeroedBlock, 6> FSlots;
  TFilterSet FFilters;
  uint32_t FPixelBytes;
};

uint8_t TRowFilterer::Choose(uint32_t n) {
  const uint32_t s = FPixelBytes;
  const uint8_t* raw = RowOf(FSlots[CurrentRowSlot]);
  const uint8_t* above = RowOf(FSlots[0]);
  // The candidate of filter type t in slot t (None: the row itself).
  auto candidate = [&](uint8_t t) -> const uint8_t* {
    uint8_t* out = RowOf(FSlots[t]);
    switch (TFilter(t)) {
      case TFilter::pfSub:
        FilterSubRow(raw, out, n, s);
        return out;
      case TFilter::pfUp:
        FilterUpRow(raw, above, out, n);
        return out;
      case TFilter::pfAverage:
        FilterAverageRow(raw, above, out, n, s);
        return out;
      case TFilter::pfPaeth:
        FilterPaethRow(raw, above, out, n, s);
        return out;
      default:
        return raw;
    }
  };

  uint8_t best = 0;
  if (FFilters != 0 && FFilters != FilterBit(TFilter::pfNone)) {
    if (std::has_single_bit(FFilters)) {
      best = static_cast<uint8_t>(std::countr_zero(FFilters));
      candidate(best);
    } else {
      // Types in order, a later one only for a strictly longer run; once a
      // run covers the whole row no later candidate can win, and its slot
      // is not needed.
      const uint32_t wholeRow = n > 2 ? n - 2 : 0;
      uint32_t bestRun = 0;
      for (uint8_t t = 0; t <= uint8_t(TFilter::pfPaeth); ++t) {
        if (!(FFilters & FilterBit(TFilter(t)))) continue;
        const uint32_t run = RepeatRun(candidate(t), n);
        if (run > bestRun) {
          best = t;
          bestRun = run;
        }
        if (bestRun == wholeRow) break;
      }
    }
  }
  // The current row becomes the previous one (and the None candidate); the
  // old previous row is overwritten by the next row encoded into slot 5.
  std::swap(FSlots[0], FSlots[CurrentRowSlot]);
  return best;
}

// What every writer of one save needs: the rows in stream order and how
// each is encoded and filtered.
struct TEncodeJob {
  const TPNGObject* Owner;
  TChunkIDAT::TEncodeRowRoutine Encode;
  TRowEncodeFormat Format;
  TRowWalk Walk;
  int32_t RowBytes;  // of the whole width, the longest row
  uint32_t PixelBytes;
  int Level;
  uint32_t MaxIdatSize;

  void EncodeRow(const TStreamRow& row, TRowFilterer& filterer) const {
    Encode(Format, row.Pass, Owner->PixelRow(row.Y), Owner->AlphaRow(row.Y), filterer.Current());
  }
};

void EmitImageDataChunk(TStream& stream, const uint8_t* data, uint32_t length) {
  static constexpr uint8_t type[4] = {'I', 'D', 'A', 'T'};
  uint8_t frame[8];
  StoreBigEndian32(frame, length);
  std::memcpy(frame + 4, type, 4);
  uint8_t crc[4];
  StoreBigEndian32(crc, ChunkCrc(type, data, length));
  // A short write (a full disk) fails the save instead of leaving a cut
  // file behind that looks saved.
  stream.WriteBuffer(frame, 8);
  stream.WriteBuffer(data, length);
  stream.WriteBuffer(crc, 4);
}

[[noreturn]] void RaiseStreamError() {
  RaisePngError<EPNGZLIBError>(std::string(PngText::SZlibError) + ZlibErrorText(Z_STREAM_ERROR));
}

// ---- One zlib stream for the whole image, as small images are written:
// the same bytes as other encoders' at the same level and filters.

void DeflateRowBytes(TZlibStreamState& state, const uint8_t* data, uint32_t count) {
  z_stream& z = state.ZStream;
  // zlib's input pointer is not const in its interface but is only read.
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = count;
  while (z.avail_in > 0) {
    // Only a damaged stream record fails here; without the check the loop
    // would never end.
    if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) RaiseStreamError();
    if (z.avail_out == 0) {
      EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize);
      z.next_out = state.Buffer.get();
      z.avail_out = state.BufferSize;
    }
  }
}

void FinishImageData(TZlibStreamState& state) {
  z_stream& z = state.ZStream;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    const int result = deflate(&z, Z_FINISH);
    if (result == Z_STREAM_END) break;
    if (result == Z_STREAM_ERROR) RaiseStreamError();
    // Z_FINISH returns before the end only with the buffer full.
    if (z.avail_out < state.BufferSize)
      EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize - z.avail_out);
    z.next_out = state.Buffer.get();
    z.avail_out = state.BufferSize;
  }
  if (z.avail_out < state.BufferSize)
    EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize - z.avail_out);
}

void WriteSingleStream(TStream& stream, const TEncodeJob& job) {
  TZlibStreamState state;
  InitDeflateState(stream, job.Level, job.MaxIdatSize, state);
  if (state.Kind != TZlibStreamState::TKind::Deflate) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  TRowFilterer filterer(job.Owner->Filters(), job.PixelBytes, job.RowBytes);
  TStreamRow row = job.Walk.RowAt(0);
  do {
    if (row.FirstOfPass()) filterer.ClearPrevious(row.Bytes);
    job.EncodeRow(row, filterer);
    DeflateRowBytes(state, filterer.Filter(static_cast<uint32_t>(row.Bytes)), static_cast<uint32_t>(row.Bytes) + 1);
  } while (job.Walk.Next(row));
  FinishImageData(state);
  EndDeflateState(state);
}

// ---- Large images: the filtered stream cut into pieces that workers
// deflate at once, each with the 32 KiB before it as preset dictionary
// and ending in a sync flush (the last one finishes), so that the pieces
// joined are one zlib stream whose Adler-32 is the pieces' combined.

constexpr uint32_t DictionaryBytes = 32768;

// Bytes [from, to) of the filtered stream, into out. The rows around the
// range are filtered in full, the one above its first row included.
void FilterRange(const TEncodeJob& job, uint64_t from, uint64_t to, uint8_t* out) {
  TRowFilterer filterer(job.Owner->Filters(), job.PixelBytes, job.RowBytes);
  TStreamRow row = job.Walk.RowAt(from);
  if (!row.FirstOfPass()) {
    TStreamRow above = row;
    above.Y -= row.Step;
    job.EncodeRow(above, filterer);
    filterer.KeepAsPrevious();
  }
  for (;;) {
    if (row.FirstOfPass()) filterer.ClearPrevious(row.Bytes);
    job.EncodeRow(row, filterer);
    const uint8_t* framed = filterer.Filter(static_cast<uint32_t>(row.Bytes));
    const uint64_t begin = std::max(row.Offset, from);
    const uint64_t end = std::min(row.Offset + uint64_t(row.Bytes) + 1, to);
    std::memcpy(out + (begin - from), framed + (begin - row.Offset), static_cast<size_t>(end - begin));
    if (end == to || !job.Walk.Next(row)) return;
  }
}

struct TDeflatedPiece {
  std::vector<uint8_t> Data;
  uint32_t Adler = 1;  // of the piece's input
  uint32_t Length = 0;
};

TDeflatedPiece DeflatePiece(const TEncodeJob& job, uint64_t start, uint64_t end, bool last) {
  const uint64_t from = start > DictionaryBytes ? start - DictionaryBytes : 0;
  const TZeroedBlock input = AllocateZeroed(end - from);
  FilterRange(job, from, end, input.get());
  const auto dictionary = static_cast<uInt>(start - from);
  TDeflatedPiece piece;
  piece.Length = static_cast<uint32_t>(end - start);
  piece.Adler = UpdateAdler32(1, input.get() + dictionary, piece.Length);

  // Without zlib's header and checksum, which belong to the whole stream.
  TZlibStreamState state;
  InitRawDeflateState(job.Level, state);
  if (state.Kind != TZlibStreamState::TKind::Deflate) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  z_stream& z = state.ZStream;
  if (dictionary > 0 && deflateSetDictionary(&z, input.get(), dictionary) != Z_OK) RaiseStreamError();
  z.next_in = input.get() + dictionary;
  z.avail_in = piece.Length;
  // Room for the sync flush's empty stored block beyond the bound.
  piece.Data.resize(deflateBound(&z, piece.Length) + 16);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    z.next_out = piece.Data.data() + z.total_out;
    z.avail_out = static_cast<uInt>(piece.Data.size() - z.total_out);
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) RaiseStreamError();
    if (last ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
    piece.Data.resize(piece.Data.size() * 2);
  }
  piece.Data.resize(z.total_out);
  return piece;
}

// The zlib header zlib itself writes for a level (RFC 1950, 2.2): the
// default window, the level's class, and the check bits.
std::array<uint8_t, 2> ZlibHeader(int level) {
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = 0x78u << 8 | levelClass << 6;
  header += 31 - header % 31;
  return {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

// Cuts the bytes appended into IDAT chunks of exactly the chunk size, but
// the last.
class TImageDataChunks {
 public:
  TImageDataChunks(TStream& stream, uint32_t chunkSize)
      : FStream(stream), FBuffer(AllocateZeroed(chunkSize)), FSize(chunkSize) {}
  void Append(const uint8_t* data, size_t count) {
    while (count > 0) {
      const size_t n = std::min<size_t>(count, FSize - FUsed);
      std::memcpy(FBuffer.get() + FUsed, data, n);
      FUsed += static_cast<uint32_t>(n);
      data += n;
      count -= n;
      if (FUsed == FSize) Emit();
    }
  }
  void Finish() {
    if (FUsed > 0) Emit();
  }

 private:
  void Emit() {
    EmitImageDataChunk(FStream, FBuffer.get(), FUsed);
    FUsed = 0;
  }
  TStream& FStream;
  TZeroedBlock FBuffer;
  uint32_t FSize;
  uint32_t FUsed = 0;
};

// Pieces queued on the workers, oldest first. Every way out waits for the
// ones still running: they read the image and the job.
class TPiecesInFlight {
 public:
  ~TPiecesInFlight() {
    for (std::future<TDeflatedPiece>& piece : FPieces)
      if (piece.valid()) piece.wait();
  }
  size_t Count() const { return FPieces.size(); }
  void Add(std::future<TDeflatedPiece> piece) { FPieces.push_back(std::move(piece)); }
  TDeflatedPiece TakeOldest() {
    std::future<TDeflatedPiece> oldest = std::move(FPieces.front());
    FPieces.pop_front();
    return oldest.get();
  }

 private:
  std::deque<std::future<TDeflatedPiece>> FPieces;
};

void WritePieces(TStream& stream, const TEncodeJob& job, uint32_t pieceBytes) {
  const std::shared_ptr<TWorkerPool> workers = SaveWorkers();
  const uint64_t total = job.Walk.Total();
  const uint64_t count = (total + pieceBytes - 1) / pieceBytes;
  // Two pieces a worker: one deflating, one waiting, so that no worker
  // idles while the oldest is written.
  const size_t window = 2 * static_cast<size_t>(workers->Threads());
  TImageDataChunks chunks(stream, job.MaxIdatSize);
  const std::array<uint8_t, 2> header = ZlibHeader(job.Level);
  chunks.Append(header.data(), header.size());
  uint32_t adler = 1;
  uint64_t queued = 0;
  TPiecesInFlight inFlight;
  auto queue = [&] {
    const uint64_t start = queued * pieceBytes, end = std::min(start + pieceBytes, total);
    const bool last = ++queued == count;
    inFlight.Add(workers->Run([&job, start, end, last] { return DeflatePiece(job, start, end, last); }));
  };
  while (queued < count && inFlight.Count() < window) queue();
  while (inFlight.Count() > 0) {
    const TDeflatedPiece piece = inFlight.TakeOldest();
    if (queued < count) queue();
    chunks.Append(piece.Data.data(), piece.Data.size());
    adler = static_cast<uint32_t>(adler32_combine(adler, piece.Adler, static_cast<z_off_t>(piece.Length)));
  }
  uint8_t trailer[4];
  StoreBigEndian32(trailer, adler);
  chunks.Append(trailer, 4);
  chunks.Finish();
}

}  // namespace

void TChunkIDAT::CheckWritable() { CheckEncodable(OwnerHeader(), *Owner()); }

bool TChunkIDAT::WriteChunk(TStream& stream) {
  TPNGObject& owner = *Owner();
  FHeaderChunk = &OwnerHeader();
  CheckEncodable(*FHeaderChunk, owner);
  // The header's own write has made a 2-bit image a 4-bit one already in
  // every save; the same rule here keeps the encoder whole without it.
  FHeaderChunk->SetBitDepth(WrittenBitDepth(FHeaderChunk->Header()));
  FWidth = static_cast<int32_t>(FHeaderChunk->Header().Width);
  FHeight = static_cast<int32_t>(FHeaderChunk->Header().Height);
  const TRowGeometry geometry = owner.RowGeometry();
  FScanlineBytes = geometry.RowBytes;
  FPixelBytes = geometry.PixelBytes ? geometry.PixelBytes : 1;
  const bool interlaced = owner.InterlaceMethod() == imAdam7;
  const TEncodeJob job{&owner,
                       PickRowEncoder(interlaced),
                       {FWidth, FHeaderChunk->BitCount(), owner.InverseGammaTable().data()},
                       TRowWalk(interlaced, FHeaderChunk->Header(), FScanlineBytes),
                       FScanlineBytes,
                       FPixelBytes,
                       owner.CompressionLevel(),
                       static_cast<uint32_t>(owner.MaxIdatSize())};
  const uint32_t pieceBytes = owner.DeflatePieceBytes();
  if (pieceBytes > 0 && job.Walk.Total() >= owner.DeflatePiecesFrom())
    WritePieces(stream, job, pieceBytes);
  else
    WriteSingleStream(stream, job);
  return true;
}

TChunkIDAT::TEncodeRowRoutine TChunkIDAT::PickRowEncoder(bool interlaced) const {
  const TIHDRHeader& h = FHeaderChunk->Header();
  const TEncoderPair pair = EncodersFor(h.ColorType, h.BitDepth);
  if (!interlaced && h.BitDepth == 8 && IsIdentity(Owner()->InverseGammaTable())) {
    const bool shuffle = HasShuffle();
    if (h.ColorType == ctRgb) return shuffle ? EncodeRgb8IdentityRowSsse3 : &EncodeRgb8IdentityRow;
    if (h.ColorType == ctRgbAlpha) return shuffle ? EncodeRgba8IdentityRowSsse3 : &EncodeRgba8IdentityRow;
  }
  return interlaced ? pair.Adam7 : pair.Sequential;
}
