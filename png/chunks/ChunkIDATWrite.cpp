// Image-data encoding: every save re-encodes the header chunk's pixel
// buffer. Each row is brought into PNG sample order by a row encoder,
// filtered with a filter type chosen per row, deflated, and the compressed
// stream is cut into IDAT chunks of exactly FMaxIdatSize bytes but the last.

#include <bit>
#include <cstring>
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

// The row of a slot, behind its filter-type byte.
inline uint8_t* RowOf(const TZeroedBlock& slot) { return slot.get() + 1; }

// Releases the row slots on every way out of a save.
struct TRowSlotRelease {
  std::array<TZeroedBlock, 6>& Slots;
  ~TRowSlotRelease() {
    for (TZeroedBlock& slot : Slots) slot.reset();
  }
};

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

  TRowSlotRelease release{FRowSlots};
  // Each slot has one byte in front of its row for the filter type, so
  // that one deflate call takes a whole filtered row.
  const uint64_t slotBytes = CheckedAdd(static_cast<uint64_t>(FScanlineBytes), 1);
  FRowSlots[CurrentRowSlot] = AllocateZeroed(slotBytes);
  FRowSlots[0] = AllocateZeroed(slotBytes);
  for (int t = int(TFilter::pfSub); t <= int(TFilter::pfPaeth); ++t)
    if (owner.Filters() & FilterBit(TFilter(t))) FRowSlots[t] = AllocateZeroed(slotBytes);

  TZlibStreamState state;
  InitDeflateState(stream, owner.CompressionLevel(), static_cast<uint32_t>(owner.MaxIdatSize()), state);
  if (state.Kind != TZlibStreamState::TKind::Deflate) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  if (owner.InterlaceMethod() == imAdam7)
    EncodeAdam7Passes(stream, state);
  else
    EncodeSequentialRows(stream, state);
  EndDeflateState(state);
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

void TChunkIDAT::EncodeSequentialRows(TStream&, TZlibStreamState& state) {
  // The filter-type byte and the row in one call.
  const auto deflateFilteredRow = [&](TZlibStreamState& z, uint8_t filter) {
    uint8_t* framed = FRowSlots[filter].get();
    framed[0] = filter;
    DeflateRowBytes(z, framed, static_cast<uint32_t>(FScanlineBytes) + 1);
  };
  const TEncodeRowRoutine encode = PickRowEncoder(false);
  const TRowEncodeFormat format{FWidth, FHeaderChunk->BitCount(), Owner()->InverseGammaTable().data()};
  const TPNGObject& owner = *Owner();
  for (int32_t y = 0; y < FHeight; ++y) {
    encode(format, 0, owner.PixelRow(y), owner.AlphaRow(y), RowOf(FRowSlots[CurrentRowSlot]));
    deflateFilteredRow(state, ChooseRowFilter());
  }
  FinishImageData(state);
}

void TChunkIDAT::EncodeAdam7Passes(TStream&, TZlibStreamState& state) {
  const auto deflateFilteredRow = [&](TZlibStreamState& z, uint8_t filter) {
    uint8_t* framed = FRowSlots[filter].get();
    framed[0] = filter;
    DeflateRowBytes(z, framed, static_cast<uint32_t>(FScanlineBytes) + 1);
  };
  const TEncodeRowRoutine encode = PickRowEncoder(true);
  const TRowEncodeFormat format{FWidth, FHeaderChunk->BitCount(), Owner()->InverseGammaTable().data()};
  const TPNGObject& owner = *Owner();
  const TIHDRHeader& h = FHeaderChunk->Header();
  for (int pass = 0; pass < 7; ++pass) {
    FScanlineBytes = PngRowBytes(static_cast<uint32_t>(Adam7PassWidth(pass, FWidth)), h.ColorType, h.BitDepth);
    // Every pass starts from an all-zero previous row.
    std::memset(RowOf(FRowSlots[0]), 0, static_cast<size_t>(FScanlineBytes));
    if (FScanlineBytes == 0) continue;
    for (int32_t y = Adam7RowStart[pass]; y < FHeight; y += Adam7RowStep[pass]) {
      encode(format, pass, owner.PixelRow(y), owner.AlphaRow(y), RowOf(FRowSlots[CurrentRowSlot]));
      deflateFilteredRow(state, ChooseRowFilter());
    }
  }
  FScanlineBytes = owner.RowGeometry().RowBytes;
  FinishImageData(state);
}

uint8_t TChunkIDAT::ChooseRowFilter() {
  const TFilterSet filters = Owner()->Filters();
  const uint32_t n = static_cast<uint32_t>(FScanlineBytes);
  const uint32_t s = FPixelBytes;
  const uint8_t* raw = RowOf(FRowSlots[CurrentRowSlot]);
  const uint8_t* above = RowOf(FRowSlots[0]);
  // The candidate of filter type t in slot t (None: the row itself).
  auto candidate = [&](uint8_t t) -> const uint8_t* {
    uint8_t* out = RowOf(FRowSlots[t]);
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
  if (filters != 0 && filters != FilterBit(TFilter::pfNone)) {
    if (std::has_single_bit(filters)) {
      best = static_cast<uint8_t>(std::countr_zero(filters));
      candidate(best);
    } else {
      // Types in order, a later one only for a strictly longer run; once a
      // run covers the whole row no later candidate can win, and its slot
      // is not needed.
      const uint32_t wholeRow = n > 2 ? n - 2 : 0;
      uint32_t bestRun = 0;
      for (uint8_t t = 0; t <= uint8_t(TFilter::pfPaeth); ++t) {
        if (!(filters & FilterBit(TFilter(t)))) continue;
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
  std::swap(FRowSlots[0], FRowSlots[CurrentRowSlot]);
  return best;
}

void TChunkIDAT::DeflateRowBytes(TZlibStreamState& state, const uint8_t* data, uint32_t count) {
  z_stream& z = state.ZStream;
  // zlib's input pointer is not const in its interface but is only read.
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = count;
  while (z.avail_in > 0) {
    // Only a damaged stream record fails here; without the check the loop
    // would never end.
    if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR)
      RaisePngError<EPNGZLIBError>(std::string(PngText::SZlibError) + ZlibErrorText(Z_STREAM_ERROR));
    if (z.avail_out == 0) {
      EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize);
      z.next_out = state.Buffer.get();
      z.avail_out = state.BufferSize;
    }
  }
}

void TChunkIDAT::FinishImageData(TZlibStreamState& state) {
  z_stream& z = state.ZStream;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    const int result = deflate(&z, Z_FINISH);
    if (result == Z_STREAM_END) break;
    if (result == Z_STREAM_ERROR)
      RaisePngError<EPNGZLIBError>(std::string(PngText::SZlibError) + ZlibErrorText(result));
    // Z_FINISH returns before the end only with the buffer full.
    if (z.avail_out < state.BufferSize)
      EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize - z.avail_out);
    z.next_out = state.Buffer.get();
    z.avail_out = state.BufferSize;
  }
  if (z.avail_out < state.BufferSize)
    EmitImageDataChunk(*state.Stream, state.Buffer.get(), state.BufferSize - z.avail_out);
}

void TChunkIDAT::EmitImageDataChunk(TStream& stream, const uint8_t* data, uint32_t length) {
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
