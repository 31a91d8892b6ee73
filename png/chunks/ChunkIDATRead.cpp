// Image-data decoding: whole or streaming inflate across consecutive IDAT
// chunks, row unfiltering, Adam7 and the per-format row routines that store rows
// into the header chunk's pixel buffer.

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/Crc32.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/PngRowSink.h"
#include "png/WholeInflate.h"
#include "png/ZlibHelpers.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"

struct TRowFormat {
  int32_t Width = 0;
  int32_t ScanlineBytes = 0;
  const uint8_t* Gamma = nullptr;
};

// ---- Row filters (PNG standard, 9.2).

namespace {

// The filters' left neighbours run through registers, one chain per byte
// of a pixel, instead of being read back from the row just written: that
// keeps reconstruction at memory speed for every pixel size. EachByte
// calls f(0) ... f(N - 1) unrolled, so that state indexed by k stays in
// registers.
template <int N, class F>
inline void EachByte(F&& f) {
  [&]<int... K>(std::integer_sequence<int, K...>) { (f(K), ...); }
  (std::make_integer_sequence<int, N>());
}

template <int N>
void UnfilterSub(uint8_t* x, uint32_t length) {
  uint8_t a[N];
  EachByte<N>([&](int k) { a[k] = x[k]; });
  for (uint32_t i = N; i < length; i += N) EachByte<N>([&](int k) { x[i + k] = a[k] = uint8_t(a[k] + x[i + k]); });
}

template <int N>
void UnfilterAverage(uint8_t* x, const uint8_t* p, uint32_t length) {
  uint8_t a[N];
  EachByte<N>([&](int k) { x[k] = a[k] = uint8_t(x[k] + (p[k] >> 1)); });
  for (uint32_t i = N; i < length; i += N)
    EachByte<N>([&](int k) { x[i + k] = a[k] = uint8_t(x[i + k] + ((p[i + k] + a[k]) >> 1)); });
}

// Screen images are mostly flat: where all three neighbours agree, the
// predictor is their value, and within a flat run that test goes the same
// way every time, so it is cheaper than the full predictor.
inline uint8_t FlatOrPaeth(uint8_t a, uint8_t b, uint8_t c) { return a == b && b == c ? b : PaethPredictor(a, b, c); }

template <int N>
void UnfilterPaeth(uint8_t* x, const uint8_t* p, uint32_t length) {
  uint8_t a[N], c[N];
  EachByte<N>([&](int k) {
    x[k] = a[k] = uint8_t(x[k] + p[k]);
    c[k] = p[k];
  });
  for (uint32_t i = N; i < length; i += N)
    EachByte<N>([&](int k) {
      const uint8_t b = p[i + k];
      x[i + k] = a[k] = uint8_t(x[i + k] + FlatOrPaeth(a[k], b, c[k]));
      c[k] = b;
    });
}

void UnfilterGeneric(uint8_t filterType, uint8_t* x, const uint8_t* p, uint32_t length, uint32_t n) {
  const uint32_t lead = n < length ? n : length;
  switch (TFilter(filterType)) {
    case TFilter::pfSub:
      for (uint32_t i = n; i < length; ++i) x[i] = static_cast<uint8_t>(x[i] + x[i - n]);
      break;
    case TFilter::pfAverage:
      for (uint32_t i = 0; i < lead; ++i) x[i] = static_cast<uint8_t>(x[i] + (p[i] >> 1));
      for (uint32_t i = n; i < length; ++i) x[i] = static_cast<uint8_t>(x[i] + ((p[i] + x[i - n]) >> 1));
      break;
    case TFilter::pfPaeth:
      // Without a left neighbour the predictor is the byte above.
      for (uint32_t i = 0; i < lead; ++i) x[i] = static_cast<uint8_t>(x[i] + p[i]);
      for (uint32_t i = n; i < length; ++i)
        x[i] = static_cast<uint8_t>(x[i] + PaethPredictor(x[i - n], p[i], p[i - n]));
      break;
    default:
      break;
  }
}

template <int N>
bool UnfilterWholePixels(uint8_t filterType, uint8_t* x, const uint8_t* p, uint32_t length) {
  if (length % N != 0) return false;
  switch (TFilter(filterType)) {
    case TFilter::pfSub:
      UnfilterSub<N>(x, length);
      return true;
    case TFilter::pfAverage:
      UnfilterAverage<N>(x, p, length);
      return true;
    case TFilter::pfPaeth:
      UnfilterPaeth<N>(x, p, length);
      return true;
    default:
      return true;
  }
}

bool UnfilterFast(uint8_t filterType, uint8_t* x, const uint8_t* p, uint32_t length, uint32_t n) {
  if (length == 0) return true;
  switch (n) {
    case 1:
      return UnfilterWholePixels<1>(filterType, x, p, length);
    case 2:
      return UnfilterWholePixels<2>(filterType, x, p, length);
    case 3:
      return UnfilterWholePixels<3>(filterType, x, p, length);
    case 4:
      return UnfilterWholePixels<4>(filterType, x, p, length);
    case 6:
      return UnfilterWholePixels<6>(filterType, x, p, length);
    case 8:
      return UnfilterWholePixels<8>(filterType, x, p, length);
    default:
      return false;
  }
}

// Up adds sixteen bytes at a time (a vector type of the compilers', which
// becomes the machine's vector add where there is one).
void UnfilterUp(uint8_t* x, const uint8_t* p, uint32_t length) {
  using TBytes16 = uint8_t __attribute__((vector_size(16)));
  uint32_t i = 0;
  for (; i + 16 <= length; i += 16) {
    TBytes16 a, b;
    std::memcpy(&a, x + i, 16);
    std::memcpy(&b, p + i, 16);
    a += b;
    std::memcpy(x + i, &a, 16);
  }
  for (; i < length; ++i) x[i] = static_cast<uint8_t>(x[i] + p[i]);
}

}  // namespace

void UnfilterRow(uint8_t filterType, uint8_t* x, const uint8_t* p, uint32_t length, uint32_t n) {
  if (TFilter(filterType) == TFilter::pfUp) return UnfilterUp(x, p, length);
  if (TFilter(filterType) == TFilter::pfNone || filterType > uint8_t(TFilter::pfPaeth)) return;
  if (!UnfilterFast(filterType, x, p, length, n)) UnfilterGeneric(filterType, x, p, length, n);
}

namespace {

// ---- Row routines. Whole-byte formats are written once as a pixel policy
// and expanded into a sequential and an Adam7 routine.

template <bool UseGamma>
inline uint8_t Map(const uint8_t* gamma, uint8_t v) {
  if constexpr (UseGamma) return gamma[v];
  return v;
}

struct TGrey16 {
  static constexpr int Bytes = 2;
  static void Store(const TRowFormat&, const uint8_t* s, int32_t c, uint8_t* px, uint8_t*, uint8_t* low) {
    px[c] = s[0];
    low[c] = s[1];
  }
};

struct TIndex8 {
  static constexpr int Bytes = 1;
  static void Store(const TRowFormat&, const uint8_t* s, int32_t c, uint8_t* px, uint8_t*, uint8_t*) { px[c] = s[0]; }
};

template <bool UseGamma>
struct TRgb8 {
  static constexpr int Bytes = 3;
  static void Store(const TRowFormat& f, const uint8_t* s, int32_t c, uint8_t* px, uint8_t*, uint8_t*) {
    uint8_t* d = px + 3 * c;
    d[0] = Map<UseGamma>(f.Gamma, s[2]);
    d[1] = Map<UseGamma>(f.Gamma, s[1]);
    d[2] = Map<UseGamma>(f.Gamma, s[0]);
  }
};

// 8-bit RGB into 32-bit cells, for a row sink that takes those.
template <bool UseGamma>
struct TBgrx8 {
  static constexpr int Bytes = 3;
  static void Store(const TRowFormat& f, const uint8_t* s, int32_t c, uint8_t* px, uint8_t*, uint8_t*) {
    uint8_t* d = px + 4 * c;
    d[0] = Map<UseGamma>(f.Gamma, s[2]);
    d[1] = Map<UseGamma>(f.Gamma, s[1]);
    d[2] = Map<UseGamma>(f.Gamma, s[0]);
    d[3] = 0;
  }
};

template <bool UseGamma>
struct TRgb16 {
  static constexpr int Bytes = 6;
  static void Store(const TRowFormat& f, const uint8_t* s, int32_t c, uint8_t* px, uint8_t*, uint8_t* low) {
    uint8_t* d = px + 3 * c;
    uint8_t* l = low + 3 * c;
    d[0] = Map<UseGamma>(f.Gamma, s[4]);
    d[1] = Map<UseGamma>(f.Gamma, s[2]);
    d[2] = Map<UseGamma>(f.Gamma, s[0]);
    l[0] = Map<UseGamma>(f.Gamma, s[5]);
    l[1] = Map<UseGamma>(f.Gamma, s[3]);
    l[2] = Map<UseGamma>(f.Gamma, s[1]);
  }
};

struct TGreyAlpha8 {
  static constexpr int Bytes = 2;
  static void Store(const TRowFormat&, const uint8_t* s, int32_t c, uint8_t* px, uint8_t* alpha, uint8_t*) {
    px[c] = s[0];
    alpha[c] = s[1];
  }
};

struct TGreyAlpha16 {
  static constexpr int Bytes = 4;
  static void Store(const TRowFormat&, const uint8_t* s, int32_t c, uint8_t* px, uint8_t* alpha, uint8_t* low) {
    px[c] = s[0];
    low[c] = s[1];
    alpha[c] = s[2];
  }
};

template <bool UseGamma>
struct TRgba8 {
  static constexpr int Bytes = 4;
  static void Store(const TRowFormat& f, const uint8_t* s, int32_t c, uint8_t* px, uint8_t* alpha, uint8_t*) {
    uint8_t* d = px + 3 * c;
    d[0] = Map<UseGamma>(f.Gamma, s[2]);
    d[1] = Map<UseGamma>(f.Gamma, s[1]);
    d[2] = Map<UseGamma>(f.Gamma, s[0]);
    alpha[c] = s[3];
  }
};

template <bool UseGamma>
struct TRgba16 {
  static constexpr int Bytes = 8;
  static void Store(const TRowFormat& f, const uint8_t* s, int32_t c, uint8_t* px, uint8_t* alpha, uint8_t* low) {
    TRgb16<UseGamma>::Store(f, s, c, px, nullptr, low);
    alpha[c] = s[6];
  }
};

template <class TPixel>
void StoreWholeRow(const TRowFormat& f, const uint8_t* s, uint8_t* px, uint8_t* alpha, uint8_t* low) {
  for (int32_t c = 0; c < f.Width; ++c, s += TPixel::Bytes) TPixel::Store(f, s, c, px, alpha, low);
}

template <class TPixel>
void StoreWholePassRow(const TRowFormat& f, int pass, const uint8_t* s, uint8_t* px, uint8_t* alpha, uint8_t* low) {
  const int32_t step = Adam7ColumnStep[pass];
  for (int32_t c = Adam7ColumnStart[pass]; c < f.Width; c += step, s += TPixel::Bytes)
    TPixel::Store(f, s, c, px, alpha, low);
}

// Packed grey and palette rows (1 and 4 bits) are stored as they come.
void StoreCopy(const TRowFormat& f, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  std::memcpy(px, s, static_cast<size_t>(f.ScanlineBytes));
}

// 2-bit samples go into 4-bit cells: a grey sample s becomes 5 * s (so the
// 16-entry ramp shows it at its true level), a palette index stays itself.
template <bool Grey>
constexpr uint8_t Nibble(unsigned s) {
  return static_cast<uint8_t>(Grey ? 5 * s : s);
}

template <bool Grey>
struct TTwoBitTable {
  uint8_t Bytes[256][2];
  constexpr TTwoBitTable() : Bytes() {
    for (unsigned b = 0; b < 256; ++b) {
      Bytes[b][0] = static_cast<uint8_t>(Nibble<Grey>(b >> 6) << 4 | Nibble<Grey>((b >> 4) & 3));
      Bytes[b][1] = static_cast<uint8_t>(Nibble<Grey>((b >> 2) & 3) << 4 | Nibble<Grey>(b & 3));
    }
  }
};

template <bool Grey>
void StoreTwoBitRow(const TRowFormat& f, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  static constexpr TTwoBitTable<Grey> table;
  for (int32_t i = 0; i < f.ScanlineBytes; ++i, px += 2) std::memcpy(px, table.Bytes[s[i]], 2);
}

template <bool Grey>
void StoreTwoBitPassRow(const TRowFormat& f, int pass, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  const int32_t step = Adam7ColumnStep[pass];
  int32_t c = Adam7ColumnStart[pass];
  for (; c < f.Width; ++s)
    for (int shift = 6; shift >= 0 && c < f.Width; shift -= 2, c += step) {
      const uint8_t v = Nibble<Grey>((*s >> shift) & 3);
      px[c / 2] |= (c & 1) ? v : static_cast<uint8_t>(v << 4);
    }
}

// Cells of Depth bits OR-ed into the zeroed pixel row at their column.
template <int Depth>
void StorePackedPassRow(const TRowFormat& f, int pass, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  constexpr unsigned mask = (1u << Depth) - 1;
  const int32_t step = Adam7ColumnStep[pass];
  int32_t c = Adam7ColumnStart[pass];
  for (; c < f.Width; ++s)
    for (int shift = 8 - Depth; shift >= 0 && c < f.Width; shift -= Depth, c += step) {
      const unsigned v = (*s >> shift) & mask;
      const int64_t bit = int64_t{c} * Depth;
      px[bit / 8] |= static_cast<uint8_t>(v << ((8 - Depth) - bit % 8));
    }
}

struct TRoutines {
  TChunkIDAT::TStoreRowRoutine Row;
  TChunkIDAT::TStorePassRowRoutine PassRow;
  TChunkIDAT::TDecodeRowRoutine DecodeRow;
};

// Packed rows: reconstruct, then store.
template <TChunkIDAT::TStoreRowRoutine Store>
void UnfilterThenStore(const TRowFormat& f, uint8_t* row, const uint8_t* previous, uint8_t* px, uint8_t* alpha,
                       uint8_t* low) {
  UnfilterRow(row[0], row + 1, previous + 1, static_cast<uint32_t>(f.ScanlineBytes), 1);
  Store(f, row + 1, px, alpha, low);
}

// Whole-byte pixels: each pixel is stored as soon as it is reconstructed,
// straight from the registers of the left-neighbour chain (reading it back
// from the row would wait for the row's stores). The chains bound the
// speed, so the stores come for free. Store is the plain routine for
// rows that need no reconstruction chain.
template <class TPixel, TChunkIDAT::TStoreRowRoutine Store>
void UnfilterAndStore(const TRowFormat& f, uint8_t* row, const uint8_t* previous, uint8_t* px, uint8_t* alpha,
                      uint8_t* low) {
  constexpr int N = TPixel::Bytes;
  uint8_t* x = row + 1;
  const uint8_t* p = previous + 1;
  const int32_t width = f.Width;
  uint8_t a[N], c[N];
  switch (TFilter(row[0])) {
    case TFilter::pfSub:
      EachByte<N>([&](int k) { a[k] = x[k]; });
      TPixel::Store(f, a, 0, px, alpha, low);
      for (int32_t col = 1; col < width; ++col) {
        uint8_t* xi = x + N * col;
        EachByte<N>([&](int k) { xi[k] = a[k] = uint8_t(a[k] + xi[k]); });
        TPixel::Store(f, a, col, px, alpha, low);
      }
      return;
    case TFilter::pfUp:
      UnfilterUp(x, p, static_cast<uint32_t>(f.ScanlineBytes));
      break;
    case TFilter::pfAverage:
      EachByte<N>([&](int k) { x[k] = a[k] = uint8_t(x[k] + (p[k] >> 1)); });
      TPixel::Store(f, a, 0, px, alpha, low);
      for (int32_t col = 1; col < width; ++col) {
        uint8_t* xi = x + N * col;
        const uint8_t* pi = p + N * col;
        EachByte<N>([&](int k) { xi[k] = a[k] = uint8_t(xi[k] + ((pi[k] + a[k]) >> 1)); });
        TPixel::Store(f, a, col, px, alpha, low);
      }
      return;
    case TFilter::pfPaeth:
      EachByte<N>([&](int k) {
        x[k] = a[k] = uint8_t(x[k] + p[k]);
        c[k] = p[k];
      });
      TPixel::Store(f, a, 0, px, alpha, low);
      for (int32_t col = 1; col < width; ++col) {
        uint8_t* xi = x + N * col;
        const uint8_t* pi = p + N * col;
        EachByte<N>([&](int k) {
          const uint8_t b = pi[k];
          xi[k] = a[k] = uint8_t(xi[k] + FlatOrPaeth(a[k], b, c[k]));
          c[k] = b;
        });
        TPixel::Store(f, a, col, px, alpha, low);
      }
      return;
    default:
      break;
  }
  Store(f, x, px, alpha, low);
}

// 8-bit RGB without gamma, the most common image of all: each pixel is
// turned round in one register (R G B x -> x B G R, shifted down).
void StoreRgb8Row(const TRowFormat& f, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  int32_t c = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The last pixel is stored bytewise: a 4-byte access there could cross
    // the end of the source row or of the pixel memory.
    for (; c + 1 < f.Width; ++c, s += 3, px += 3) {
      uint32_t v;
      std::memcpy(&v, s, 4);
      v = __builtin_bswap32(v) >> 8;
      std::memcpy(px, &v, 4);
    }
  }
  for (; c < f.Width; ++c, s += 3, px += 3) {
    px[0] = s[2];
    px[1] = s[1];
    px[2] = s[0];
  }
}

// The same into 32-bit cells: R G B x -> 0 B G R.
void StoreBgrx8Row(const TRowFormat& f, const uint8_t* s, uint8_t* px, uint8_t*, uint8_t*) {
  int32_t c = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The last pixel is stored bytewise: a 4-byte read there could cross
    // the end of the source row.
    for (; c + 1 < f.Width; ++c, s += 3, px += 4) {
      uint32_t v;
      std::memcpy(&v, s, 4);
      v = __builtin_bswap32(v) >> 8;
      std::memcpy(px, &v, 4);
    }
  }
  for (; c < f.Width; ++c, s += 3, px += 4) TBgrx8<false>::Store(f, s, 0, px, nullptr, nullptr);
}

template <class TPixel>
constexpr TRoutines WholeBytes() {
  return {&StoreWholeRow<TPixel>, &StoreWholePassRow<TPixel>, &UnfilterAndStore<TPixel, &StoreWholeRow<TPixel>>};
}

template <TChunkIDAT::TStoreRowRoutine Store, TChunkIDAT::TStorePassRowRoutine StorePass>
constexpr TRoutines Packed() {
  return {Store, StorePass, &UnfilterThenStore<Store>};
}

// The routines for a colour type and bit depth; both none for combinations
// that have no row routine.
TRoutines RoutinesFor(uint8_t colorType, uint8_t bitDepth, bool useGamma) {
  switch (PixelLayout(colorType, bitDepth)) {
    case PixelLayout(ctGrey, 1):
    case PixelLayout(ctPalette, 1):
      return Packed<&StoreCopy, &StorePackedPassRow<1>>();
    case PixelLayout(ctGrey, 2):
      return Packed<&StoreTwoBitRow<true>, &StoreTwoBitPassRow<true>>();
    case PixelLayout(ctPalette, 2):
      return Packed<&StoreTwoBitRow<false>, &StoreTwoBitPassRow<false>>();
    case PixelLayout(ctGrey, 4):
    case PixelLayout(ctPalette, 4):
      return Packed<&StoreCopy, &StorePackedPassRow<4>>();
    case PixelLayout(ctGrey, 8):
    case PixelLayout(ctPalette, 8):
      return Packed<&StoreCopy, &StoreWholePassRow<TIndex8>>();
    case PixelLayout(ctGrey, 16):
      return WholeBytes<TGrey16>();
    case PixelLayout(ctRgb, 8):
      return useGamma ? WholeBytes<TRgb8<true>>()
                      : TRoutines{&StoreRgb8Row, &StoreWholePassRow<TRgb8<false>>,
                                  &UnfilterAndStore<TRgb8<false>, &StoreRgb8Row>};
    case PixelLayout(ctRgb, 16):
      return useGamma ? WholeBytes<TRgb16<true>>() : WholeBytes<TRgb16<false>>();
    case PixelLayout(ctGreyAlpha, 8):
      return WholeBytes<TGreyAlpha8>();
    case PixelLayout(ctGreyAlpha, 16):
      return WholeBytes<TGreyAlpha16>();
    case PixelLayout(ctRgbAlpha, 8):
      return useGamma ? WholeBytes<TRgba8<true>>() : WholeBytes<TRgba8<false>>();
    case PixelLayout(ctRgbAlpha, 16):
      return useGamma ? WholeBytes<TRgba16<true>>() : WholeBytes<TRgba16<false>>();
    default:
      return {nullptr, nullptr, nullptr};
  }
}

// Routines that store 32-bit cells, for the layouts that have them.
TRoutines BgrxRoutinesFor(uint8_t colorType, uint8_t bitDepth, bool useGamma) {
  if (PixelLayout(colorType, bitDepth) != PixelLayout(ctRgb, 8)) return {nullptr, nullptr, nullptr};
  return useGamma ? WholeBytes<TBgrx8<true>>()
                  : TRoutines{&StoreBgrx8Row, &StoreWholePassRow<TBgrx8<false>>,
                              &UnfilterAndStore<TBgrx8<false>, &StoreBgrx8Row>};
}

bool IsIdentity(const TGammaTable& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

[[noreturn]] void RaiseZlibError(int result) {
  RaisePngError<EPNGZLIBError>(std::string(PngText::SZlibError) + ZlibErrorText(result));
}

// Reads the big-endian CRC that follows a chunk's data; a CRC that cannot be
// read counts as wrong.
void CheckChunkCrc(TStream& stream, uint32_t crc) {
  uint8_t bytes[4];
  if (stream.Read(bytes, 4) != 4) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  if (LoadBigEndian32(bytes) != ~crc) RaisePngError<EPngInvalidCRC>(PngText::SInvalidCRC);
}

// Decoder rows live only for one load.
class TReleaseScanlines {
 public:
  explicit TReleaseScanlines(std::array<TZeroedBlock, 2>& rows) : FRows(rows) {}
  ~TReleaseScanlines() {
    FRows[0].reset();
    FRows[1].reset();
  }
  TReleaseScanlines(const TReleaseScanlines&) = delete;
  TReleaseScanlines& operator=(const TReleaseScanlines&) = delete;

 private:
  std::array<TZeroedBlock, 2>& FRows;
};

}  // namespace

// ---- The chunk.

TChunkIDAT::TChunkIDAT(TPNGObject* owner) : TChunk(owner, StaticClass()) {}

TChunkIDAT::~TChunkIDAT() = default;

void TChunkIDAT::ChooseRowRoutines() {
  const TIHDRHeader& h = FHeaderChunk->Header();
  const TRoutines routines = RoutinesFor(h.ColorType, h.BitDepth, !IsIdentity(FPngObject->GammaTable()));
  // Header combinations outside the standard's table have no row layout to
  // decode into; nothing is stored for them.
  if (!routines.Row || FPixelBytes == 0 || !FHeaderChunk->Pixels())
    RaisePngError<EPngInvalidIHDR>(PngText::SInvalidIHDR);
  FStorePassRow = routines.PassRow;
  FDecodeRow = routines.DecodeRow;
}

void TChunkIDAT::BuildGreyRamp() {
  const uint8_t colorType = FHeaderChunk->Header().ColorType;
  if (colorType != ctGrey && colorType != ctGreyAlpha) return;
  const int entries = 1 << FHeaderChunk->BitCount();
  const TGammaTable& gamma = FPngObject->GammaTable();
  LOGPALETTE logical;
  logical.palVersion = 0x300;
  logical.palNumEntries = static_cast<WORD>(entries);
  for (int i = 0; i < entries; ++i) {
    const uint8_t g = gamma[i * 255 / (entries - 1)];
    logical.palPalEntry[i] = PALETTEENTRY{g, g, g, 0};
  }
  const HPALETTE palette = CreatePalette(&logical);
  if (!palette) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  FPngObject->AdoptPalette(palette);
}

// Where the filtered rows of a load come from, one after another.
class TChunkIDAT::TRowSource {
 public:
  virtual ~TRowSource() = default;
  // The next count bytes of filtered data (a row, its filter-type byte
  // first) and the reconstructed row before it; false once the data has
  // ended. The row stays valid until the call after next.
  virtual bool Next(int32_t count, uint8_t*& row, const uint8_t*& previous) = 0;
  // An Adam7 pass of rows of count bytes begins: its first row has an
  // all-zero row before it.
  virtual void BeginPass(int32_t count) = 0;
};

// Rows inflated from the stream as they are needed, into the two
// scanline buffers in turn.
class TChunkIDAT::TStreamedRows final : public TRowSource {
 public:
  TStreamedRows(TChunkIDAT& chunk, TZlibStreamState& state, uint32_t& crc) : FChunk(chunk), FState(state), FCrc(crc) {}
  bool Next(int32_t count, uint8_t*& row, const uint8_t*& previous) override {
    uint8_t& current = FChunk.FCurrentScanline;
    row = FChunk.FScanlineBuffers[current].get();
    // A row obtained only in part is still stored.
    if (FChunk.ReadInflated(FState, row, count, FChunk.FChunkEnd, FCrc) == 0) return false;
    previous = FChunk.FScanlineBuffers[1 - current].get();
    current = static_cast<uint8_t>(1 - current);
    return true;
  }
  void BeginPass(int32_t count) override {
    std::memset(FChunk.FScanlineBuffers[1 - FChunk.FCurrentScanline].get(), 0, static_cast<size_t>(count) + 1);
  }

 private:
  TChunkIDAT& FChunk;
  TZlibStreamState& FState;
  uint32_t& FCrc;
};

// Rows of the whole image data, inflated in one call; each is
// reconstructed in place and is then the previous row of the next.
class TChunkIDAT::TWholeRows final : public TRowSource {
 public:
  TWholeRows(uint8_t* data, uint64_t size, int32_t rowBytes)
      : FNext(data),
        FEnd(data + size),
        FZeros(AllocateZeroed(static_cast<uint64_t>(rowBytes) + 1)),
        FPrevious(FZeros.get()) {}
  bool Next(int32_t count, uint8_t*& row, const uint8_t*& previous) override {
    if (FEnd - FNext < count) return false;
    row = FNext;
    previous = FPrevious;
    FPrevious = FNext;
    FNext += count;
    return true;
  }
  void BeginPass(int32_t) override { FPrevious = FZeros.get(); }

 private:
  uint8_t* FNext;
  const uint8_t* FEnd;
  TZeroedBlock FZeros;
  const uint8_t* FPrevious;
};

namespace {

constexpr uint8_t IdatType[4] = {'I', 'D', 'A', 'T'};

// Appends the data of the IDAT chunks that follow one another from the
// stream's position (the first chunk's data, of length bytes) to data,
// each chunk's CRC checked, and leaves the stream before the first chunk
// that is not IDAT. False, with the stream anywhere, when a CRC is wrong,
// the stream ends inside a chunk or the data would pass budget bytes: the
// streaming reader then reads the data and meets the fault where it lies.
bool GatherImageData(TStream& stream, uint32_t length, uint64_t budget, std::vector<uint8_t>& data) {
  for (;;) {
    if (length > budget - data.size() || int64_t{length} > stream.Remaining()) return false;
    const size_t at = data.size();
    data.resize(at + length);
    uint8_t crc[4];
    if (stream.Read(data.data() + at, length) != length || stream.Read(crc, 4) != 4 ||
        LoadBigEndian32(crc) != ChunkCrc(IdatType, data.data() + at, length))
      return false;
    const int64_t next = stream.Position();
    uint8_t frame[8];
    if (stream.Read(frame, 8) != 8 || std::memcmp(frame + 4, IdatType, 4) != 0) {
      stream.SetPosition(next);
      return true;
    }
    length = LoadBigEndian32(frame);
  }
}

}  // namespace

uint64_t TChunkIDAT::InflatedSize() const {
  const TIHDRHeader& h = FHeaderChunk->Header();
  if (FPngObject->InterlaceMethod() == imNone)
    return CheckedSize({static_cast<uint64_t>(FScanlineBytes) + 1, static_cast<uint64_t>(FHeight)});
  if (FPngObject->InterlaceMethod() != imAdam7) return 0;
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const int32_t bytes = PngRowBytes(static_cast<uint32_t>(Adam7PassWidth(pass, FWidth)), h.ColorType, h.BitDepth);
    if (bytes == 0 || FHeight <= Adam7RowStart[pass]) continue;
    const uint64_t rows = static_cast<uint64_t>(FHeight - Adam7RowStart[pass] + Adam7RowStep[pass] - 1) /
                          static_cast<uint64_t>(Adam7RowStep[pass]);
    total = CheckedAdd(total, CheckedSize({static_cast<uint64_t>(bytes) + 1, rows}));
  }
  return total;
}

bool TChunkIDAT::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  FHeaderChunk = &OwnerHeader();
  FWidth = static_cast<int32_t>(FHeaderChunk->Header().Width);
  FHeight = static_cast<int32_t>(FHeaderChunk->Header().Height);
  const TRowGeometry geometry = FPngObject->RowGeometry();
  FScanlineBytes = geometry.RowBytes;
  FPixelBytes = geometry.PixelBytes;
  ChooseRowRoutines();
  if (FHeaderChunk->UsesPalette()) BuildGreyRamp();
  FInflatedWhole = ReadWhole(stream, chunkType, length);
  if (!FInflatedWhole) ReadStreamed(stream, chunkType, length);
  FScanlineBytes = geometry.RowBytes;
  return true;
}

bool TChunkIDAT::ReadWhole(TStream& stream, const TChunkName&, int32_t length) {
  const uint64_t inflated = InflatedSize();
  if (inflated == 0 || inflated > FPngObject->WholeInflateLimit()) return false;
  const int64_t start = stream.Position();
  // Room for the framing of stored blocks and an encoder's slack; data
  // beyond it is not image data worth holding whole.
  const uint64_t budget = inflated + inflated / 64 + 65536;
  std::vector<uint8_t> compressed;
  compressed.reserve(static_cast<size_t>(std::min<uint64_t>(budget, static_cast<uint64_t>(stream.Remaining()))));
  // Deflate makes at most 258 bytes of 2 bits, 1032 to 1: data too short to
  // fill the rows is left to the stream reader before they are allocated.
  if (!GatherImageData(stream, static_cast<uint32_t>(length > 0 ? length : 0), budget, compressed) ||
      compressed.size() < inflated / 1032) {
    stream.SetPosition(start);
    return false;
  }
  // Mapped on its own, in huge pages where the kernel has them: fewer
  // faults than the allocator's pages, which cost more than the inflate.
  TPixelBlock rows = AllocatePixels(inflated);
  if (!InflateExactly(compressed.data(), compressed.size(), rows.get(), static_cast<size_t>(inflated))) {
    stream.SetPosition(start);
    return false;
  }
  std::vector<uint8_t>().swap(compressed);
  TWholeRows source(rows.get(), inflated, FScanlineBytes);
  if (FPngObject->InterlaceMethod() == imNone) DecodeSequentialRows(source);
  if (FPngObject->InterlaceMethod() == imAdam7) DecodeAdam7Passes(source);
  return true;
}

void TChunkIDAT::ReadStreamed(TStream& stream, const TChunkName& chunkType, int32_t length) {
  uint32_t crc = UpdateCrc32(0xFFFFFFFFu, chunkType.data(), 4);
  TZlibStreamState state;
  InitInflateState(stream, state);
  // zlib checks its Adler-32 one byte at a time, a fifth of the decoding
  // time of a screenshot; ReadInflated checks the same sum sixteen bytes at
  // a time instead, with the same outcome.
  inflateValidate(&state.ZStream, 0);
  FChunkEnd = stream.Position() + (length > 0 ? length : 0);
  FInputEnded = false;
  TReleaseScanlines release(FScanlineBuffers);
  const uint64_t rowSize = CheckedAdd(static_cast<uint64_t>(FScanlineBytes), 1);
  FScanlineBuffers[0] = AllocateZeroed(rowSize);
  FScanlineBuffers[1] = AllocateZeroed(rowSize);
  FCurrentScanline = 1;

  TStreamedRows source(*this, state, crc);
  if (FPngObject->InterlaceMethod() == imNone) DecodeSequentialRows(source);
  if (FPngObject->InterlaceMethod() == imAdam7) DecodeAdam7Passes(source);
  FinishLastChunk(state, crc);
  EndInflateState(state);
}

void TChunkIDAT::FinishLastChunk(TZlibStreamState& state, uint32_t& crc) {
  // What is left of the chunk holds at most the end of the zlib stream; it
  // is read (and checked) so that the CRC is taken where it stands.
  TStream& stream = *state.Stream;
  for (int64_t left = FChunkEnd - stream.Position(); left > 0;) {
    const int64_t got = stream.Read(state.Buffer.get(), left < state.BufferSize ? left : state.BufferSize);
    if (got <= 0) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
    crc = UpdateCrc32(crc, state.Buffer.get(), static_cast<size_t>(got));
    left -= got;
  }
  CheckChunkCrc(stream, crc);
}

void TChunkIDAT::SwitchToNextChunk(TZlibStreamState& state, int64_t& chunkEnd, uint32_t& crc) {
  TStream& stream = *state.Stream;
  CheckChunkCrc(stream, crc);
  uint8_t frame[8] = {};
  if (stream.Read(frame, 8) != 8) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  TChunkName type;
  std::memcpy(type.data(), frame + 4, 4);
  if (ChunkNameText(type) != "IDAT") RaisePngError<EPNGMissingMultipleIDAT>(PngText::SMissingMultipleIDAT);
  crc = UpdateCrc32(0xFFFFFFFFu, type.data(), 4);
  chunkEnd = stream.Position() + LoadBigEndian32(frame);
}

int32_t TChunkIDAT::ReadInflated(TZlibStreamState& state, uint8_t* dest, int32_t count, int64_t& chunkEnd,
                                 uint32_t& crc) {
  if (FInputEnded) return 0;
  z_stream& z = state.ZStream;
  TStream& stream = *state.Stream;
  z.next_out = dest;
  z.avail_out = static_cast<uInt>(count);
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      int64_t position = stream.Position();
      // Empty IDAT chunks between others are passed over.
      while (position >= chunkEnd) {
        SwitchToNextChunk(state, chunkEnd, crc);
        position = stream.Position();
      }
      const int64_t want = chunkEnd - position < state.BufferSize ? chunkEnd - position : state.BufferSize;
      KeepConsumedTail(state);
      const int64_t got = stream.Read(state.Buffer.get(), want);
      // The stream ends inside the chunk: the file was cut short.
      if (got <= 0) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
      crc = UpdateCrc32(crc, state.Buffer.get(), static_cast<size_t>(got));
      z.next_in = state.Buffer.get();
      z.avail_in = static_cast<uInt>(got);
      state.Filled = static_cast<uint32_t>(got);
    }
    uint8_t* const produced = z.next_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result < 0) RaiseZlibError(result);
    state.Adler = UpdateAdler32(state.Adler, produced, static_cast<size_t>(z.next_out - produced));
    // What zlib itself would report for a wrong checksum.
    if (result == Z_STREAM_END && state.Adler != ConsumedTrailer(state)) RaiseZlibError(Z_DATA_ERROR);
    // The compressed stream ended (or wants a dictionary) before the image
    // did: the same as running out of data.
    if (result == Z_STREAM_END || result == Z_NEED_DICT) {
      FInputEnded = true;
      break;
    }
  }
  return count - static_cast<int32_t>(z.avail_out);
}

void TChunkIDAT::DecodeSequentialRows(TRowSource& rows) {
  TChunkIHDR& h = *FHeaderChunk;
  TPNGRowSink* sink = FPngObject->RowSink();
  TDecodeRowRoutine decodeRow = FDecodeRow;
  int64_t targetBytes = h.RowBytes();
  if (sink) {
    const TRoutines bgrx =
        BgrxRoutinesFor(h.Header().ColorType, h.Header().BitDepth, !IsIdentity(FPngObject->GammaTable()));
    switch (sink->Begin(*FPngObject, bgrx.DecodeRow != nullptr)) {
      case TPNGRowCells::rcRefused:
        sink = nullptr;
        break;
      case TPNGRowCells::rcImage:
        break;
      case TPNGRowCells::rcBgrx:
        decodeRow = bgrx.DecodeRow;
        targetBytes = int64_t{FWidth} * 4;
        break;
    }
  }
  const TRowFormat format{FWidth, FScanlineBytes, FPngObject->GammaTable().data()};
  const int64_t rowBytes = h.RowBytes();
  auto target = [&](int32_t r) {
    if (sink) return sink->Row(r);
    const int64_t bottomUp = rowBytes * (FHeight - 1 - r);
    return TPNGRowTarget{h.Pixels() + bottomUp, h.AlphaPlane() ? h.AlphaPlane() + int64_t{FWidth} * r : nullptr,
                         h.LowBytes() ? h.LowBytes() + bottomUp : nullptr};
  };
  int32_t r = 0;
  for (; r < FHeight; ++r) {
    uint8_t* row;
    const uint8_t* previous;
    if (!rows.Next(FScanlineBytes + 1, row, previous)) break;
    // Unfiltering and storing in one pass over the row.
    const TPNGRowTarget into = target(r);
    decodeRow(format, row, previous, into.Pixels, into.Alpha, into.LowBytes);
    if (sink) sink->Stored(r);
  }
  for (; sink && r < FHeight; ++r) {
    const TPNGRowTarget into = target(r);
    std::memset(into.Pixels, 0, static_cast<size_t>(targetBytes));
    if (into.Alpha) std::memset(into.Alpha, 0, static_cast<size_t>(FWidth));
    if (into.LowBytes) std::memset(into.LowBytes, 0, static_cast<size_t>(rowBytes));
    sink->Stored(r);
  }
}

void TChunkIDAT::DecodeAdam7Passes(TRowSource& rows) {
  TChunkIHDR& h = *FHeaderChunk;
  const int64_t rowBytes = h.RowBytes();
  for (int pass = 0; pass < 7; ++pass) {
    FScanlineBytes =
        PngRowBytes(static_cast<uint32_t>(Adam7PassWidth(pass, FWidth)), h.Header().ColorType, h.Header().BitDepth);
    rows.BeginPass(FScanlineBytes);
    // An empty pass has no bytes in the stream, not even filter bytes.
    if (FScanlineBytes == 0) continue;
    const TRowFormat format{FWidth, FScanlineBytes, FPngObject->GammaTable().data()};
    for (int32_t r = Adam7RowStart[pass]; r < FHeight; r += Adam7RowStep[pass]) {
      uint8_t* row;
      const uint8_t* previous;
      if (!rows.Next(FScanlineBytes + 1, row, previous)) return;
      UnfilterRow(row[0], row + 1, previous + 1, static_cast<uint32_t>(FScanlineBytes), FPixelBytes);
      const int64_t bottomUp = rowBytes * (FHeight - 1 - r);
      FStorePassRow(format, pass, row + 1, h.Pixels() + bottomUp,
                    h.AlphaPlane() ? h.AlphaPlane() + int64_t{FWidth} * r : nullptr,
                    h.LowBytes() ? h.LowBytes() + bottomUp : nullptr);
    }
  }
}
