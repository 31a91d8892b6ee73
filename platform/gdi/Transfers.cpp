// Block transfers: raster operations, nearest-pixel stretching with
// mirroring and clipping, and the monochrome conversions of context
// transfers.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/base/Exceptions.h"
#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {

constexpr int ChunkPixels = 1024;
constexpr int64_t MaxExtent = int64_t{1} << 31;

// Ternary raster operations: bit (P << 2 | S << 1 | D) of the operation's
// index byte is the result for pattern P, source S and destination D,
// applied to every bit of the operands.
struct TRopUse {
  bool Pattern, Source, Dest;
};

TRopUse UseOf(uint8_t rop) {
  return {(((rop >> 4) ^ rop) & 0x0F) != 0, (((rop >> 2) ^ rop) & 0x33) != 0, (((rop >> 1) ^ rop) & 0x55) != 0};
}

uint32_t GenericRop(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int m = 0; m < 8; ++m) {
    if ((rop >> m) & 1) result |= ((m & 4) ? p : ~p) & ((m & 2) ? s : ~s) & ((m & 1) ? d : ~d);
  }
  return result;
}

template <class F>
void ForEach(int n, const uint32_t* s, uint32_t* d, uint32_t mask, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(s[i], d[i]) & mask;
}

// d[i] becomes the operation's result for p, s[i] and d[i].
void ApplyRop(uint8_t rop, uint32_t p, const uint32_t* s, uint32_t* d, int n, uint32_t mask) {
  switch (rop) {
    case 0xCC:  // SRCCOPY
      return ForEach(n, s, d, mask, [](uint32_t a, uint32_t) { return a; });
    case 0x88:  // SRCAND
      return ForEach(n, s, d, mask, [](uint32_t a, uint32_t b) { return a & b; });
    case 0xEE:  // SRCPAINT
      return ForEach(n, s, d, mask, [](uint32_t a, uint32_t b) { return a | b; });
    case 0x66:  // SRCINVERT
      return ForEach(n, s, d, mask, [](uint32_t a, uint32_t b) { return a ^ b; });
    case 0x33:  // NOTSRCCOPY
      return ForEach(n, s, d, mask, [](uint32_t a, uint32_t) { return ~a; });
    default:
      return ForEach(n, s, d, mask, [rop, p](uint32_t a, uint32_t b) { return GenericRop(rop, p, a, b); });
  }
}

// One axis of a transfer: destination index i (0 .. DestExtent - 1 from the
// normalised destination start) takes source index floor(i * SrcExtent /
// DestExtent), counted from the far end when mirrored. [First, Last) are
// the indices whose destination and source both lie inside their surfaces.
struct TAxis {
  int64_t DestStart = 0, DestExtent = 0, SrcStart = 0, SrcExtent = 0;
  bool Mirrored = false;
  int64_t First = 0, Last = 0;

  int64_t SourceOf(int64_t i) const {
    int64_t k = i * SrcExtent / DestExtent;
    return Mirrored ? SrcStart + SrcExtent - 1 - k : SrcStart + k;
  }
  bool Identity() const { return !Mirrored && SrcExtent == DestExtent; }
};

// Indices i in [0, dest) with a <= floor(i * src / dest) < b.
void IndexRange(int64_t a, int64_t b, int64_t dest, int64_t src, int64_t& lo, int64_t& hi) {
  using Wide = __int128;
  lo = a <= 0 ? 0 : static_cast<int64_t>((Wide{a} * dest + src - 1) / src);
  hi = b <= 0 ? 0 : static_cast<int64_t>((Wide{b} * dest - 1) / src + 1);
  hi = std::min(hi, dest);
}

// False when the axis has nothing to transfer.
bool MakeAxis(int64_t destStart, int64_t destExtent, int64_t srcStart, int64_t srcExtent, int64_t destLimit,
              int64_t srcLimit, TAxis& axis) {
  if (destExtent == 0 || srcExtent == 0 || std::llabs(destExtent) > MaxExtent || std::llabs(srcExtent) > MaxExtent) {
    return false;
  }
  bool mirrored = false;
  if (destExtent < 0) destStart += destExtent, destExtent = -destExtent, mirrored = !mirrored;
  if (srcExtent < 0) srcStart += srcExtent, srcExtent = -srcExtent, mirrored = !mirrored;
  axis = {destStart, destExtent, srcStart, srcExtent, mirrored, 0, 0};
  int64_t destLo = std::max<int64_t>(0, -destStart), destHi = std::min(destExtent, destLimit - destStart);
  int64_t a = mirrored ? srcStart + srcExtent - srcLimit : -srcStart;
  int64_t b = mirrored ? srcStart + srcExtent : srcLimit - srcStart;
  int64_t lo, hi;
  IndexRange(a, b, destExtent, srcExtent, lo, hi);
  axis.First = std::max(destLo, lo);
  axis.Last = std::min(destHi, hi);
  return axis.First < axis.Last;
}

enum class TDomain { Values, Colors };
// How source pixels enter the operation.
enum class TSourceMode { Values, Colors, BackgroundTest, MonoToColor };

class TTransferJob {
 public:
  TTransferJob(const TTransferEnd& dest, const TTransferEnd& source, uint8_t rop, TTransferRules rules)
      : FDest(*dest.Surface),
        FSource(source.Surface),
        FRop(rop),
        FUse(UseOf(rop)),
        FWriter(FDest.Layout),
        FDestReader(FDest.Layout),
        FSourceReader(FSource ? FSource->Layout : FDest.Layout) {
    ChooseDomain(dest, source, rules);
  }

  void Run(const TAxis& x, const TAxis& y) {
    if (BlockCopy(x, y)) return;
    FSpan.resize(4 * ChunkPixels + 16);
    for (int64_t j = y.First; j < y.Last; ++j) {
      uint8_t* destRow = FDest.Row(static_cast<int>(y.DestStart + j));
      const uint8_t* sourceRow = FUse.Source ? FSource->Row(static_cast<int>(y.SourceOf(j))) : nullptr;
      if (FastCopy(x, destRow, sourceRow) || ByteRop(x, destRow, sourceRow) || WidenRow(x, destRow, sourceRow) ||
          NarrowRow(x, destRow, sourceRow))
        continue;
      for (int64_t i = x.First; i < x.Last; i += ChunkPixels) {
        int n = static_cast<int>(std::min<int64_t>(ChunkPixels, x.Last - i));
        Chunk(x, i, n, destRow, sourceRow);
      }
    }
  }

 private:
  void ChooseDomain(const TTransferEnd& dest, const TTransferEnd& source, TTransferRules rules) {
    const TPixelLayout& to = FDest.Layout;
    bool monoRules = rules == TTransferRules::Context;
    bool sameLayout = FUse.Source && FSource->Layout == to;
    bool sourceMono = FUse.Source && FSource->Layout.Monochrome();
    if (monoRules && to.Monochrome()) {
      FDomain = TDomain::Values;
      FSourceMode = sourceMono ? TSourceMode::Values : TSourceMode::BackgroundTest;
    } else if ((!to.Indexed() && (!FUse.Source || sameLayout)) || (sameLayout && FRop == 0xCC)) {
      FDomain = TDomain::Values;
      FSourceMode = TSourceMode::Values;
    } else {
      FDomain = TDomain::Colors;
      FSourceMode = monoRules && sourceMono ? TSourceMode::MonoToColor : TSourceMode::Colors;
    }
    FSourceBk = PixelColor(source.BkColor);
    if (FSource && FSourceMode == TSourceMode::BackgroundTest) {
      // Compared as the source stores it: the background colour as its
      // nearest stored value (a 16-bit or palette source holds few exactly).
      FSourceBk = FSourceReader.ColorOfValue(TRowWriter(FSource->Layout).ValueOf(FSourceBk));
    }
    FDestBk = PixelColor(dest.BkColor);
    FDestText = PixelColor(dest.TextColor);
    if (FDomain == TDomain::Values) {
      FMask = to.BitsPerPixel == 32 ? 0xFFFFFFFF : (1u << to.BitsPerPixel) - 1;
      FPattern = FWriter.ValueOf(PixelColor(dest.BrushColor));
    } else {
      FMask = 0xFFFFFF;
      FPattern = PixelColor(dest.BrushColor);
    }
  }

  bool CopiesBytes(const TAxis& x) const {
    return FRop == 0xCC && FDomain == TDomain::Values && FSourceMode == TSourceMode::Values && x.Identity() &&
           FDest.Layout.BitsPerPixel % 8 == 0;
  }

  // Whole rows between surfaces of one row size and orientation: the rows
  // lie one after the other in both, so one copy moves them all.
  bool BlockCopy(const TAxis& x, const TAxis& y) {
    if (!CopiesBytes(x) || !y.Identity() || FSource->TopDown != FDest.TopDown || FSource->Stride != FDest.Stride ||
        x.First != 0 || x.Last != FDest.Width || x.DestStart != 0 || x.SourceOf(0) != 0 ||
        FSource->Width != FDest.Width) {
      return false;
    }
    int rows = static_cast<int>(y.Last - y.First);
    int destTop = static_cast<int>(y.DestStart + y.First), sourceTop = static_cast<int>(y.SourceOf(y.First));
    // The lowest address of the block is its top row when top-down, its bottom row otherwise.
    uint8_t* dest = FDest.Row(FDest.TopDown ? destTop : destTop + rows - 1);
    const uint8_t* source = FSource->Row(FSource->TopDown ? sourceTop : sourceTop + rows - 1);
    std::memmove(dest, source, FDest.Stride * static_cast<size_t>(rows));
    return true;
  }

  // 1:1 copies between equal formats move whole bytes.
  bool FastCopy(const TAxis& x, uint8_t* destRow, const uint8_t* sourceRow) {
    if (!CopiesBytes(x)) return false;
    size_t bytes = static_cast<size_t>(FDest.Layout.BitsPerPixel / 8);
    std::memmove(destRow + (x.DestStart + x.First) * bytes, sourceRow + x.SourceOf(x.First) * bytes,
                 static_cast<size_t>(x.Last - x.First) * bytes);
    return true;
  }

  // A 1:1 copy from 24-bit rows into standard 32-bit ones (an opaque image
  // drawn onto a bitmap) moves the three bytes and clears the fourth, as
  // reading and writing the colours would.
  bool WidenRow(const TAxis& x, uint8_t* destRow, const uint8_t* sourceRow) {
    if (FRop != 0xCC || !FUse.Source || !x.Identity() || FSourceMode != TSourceMode::Colors ||
        FSource->Layout.BitsPerPixel != 24 || FDest.Layout.BitsPerPixel != 32 ||
        FDest.Layout.Masks != StandardLayout(32).Masks) {
      return false;
    }
    uint8_t* d = destRow + (x.DestStart + x.First) * 4;
    const uint8_t* s = sourceRow + x.SourceOf(x.First) * 3;
    for (int64_t i = 0, n = x.Last - x.First; i < n; ++i, d += 4, s += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 0;
    }
    return true;
  }

  // The reverse: standard 32-bit rows copied 1:1 into 24-bit ones (a
  // bitmap's pixels read as an RGB image) keep the three colour bytes.
  bool NarrowRow(const TAxis& x, uint8_t* destRow, const uint8_t* sourceRow) {
    if (FRop != 0xCC || !FUse.Source || !x.Identity() || FSourceMode != TSourceMode::Colors ||
        FSource->Layout.BitsPerPixel != 32 || FSource->Layout.Masks != StandardLayout(32).Masks ||
        FDest.Layout.BitsPerPixel != 24) {
      return false;
    }
    uint8_t* d = destRow + (x.DestStart + x.First) * 3;
    const uint8_t* s = sourceRow + x.SourceOf(x.First) * 4;
    int64_t n = x.Last - x.First, i = 0;
    // Four pixels at a time: three 32-bit words out of four in (little-endian words).
    static_assert(std::endian::native == std::endian::little);
    for (; i + 4 <= n; i += 4, d += 12, s += 16) {
      uint32_t p[4];
      std::memcpy(p, s, 16);
      uint32_t w[3] = {(p[0] & 0xFFFFFF) | p[1] << 24, (p[1] >> 8 & 0xFFFF) | p[2] << 16,
                       (p[2] >> 16 & 0xFF) | p[3] << 8};
      std::memcpy(d, w, 12);
    }
    for (; i < n; ++i, d += 3, s += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
    return true;
  }

  // 1:1 source-and-destination operations between equal byte-sized formats
  // work on the bytes: every operation here acts on each bit alone.
  bool ByteRop(const TAxis& x, uint8_t* destRow, const uint8_t* sourceRow) {
    int bits = FDest.Layout.BitsPerPixel;
    if (FDomain != TDomain::Values || FSourceMode != TSourceMode::Values || !x.Identity() || bits % 8 != 0 ||
        !FUse.Source || FUse.Pattern) {
      return false;
    }
    size_t bytes = static_cast<size_t>(bits / 8), n = static_cast<size_t>(x.Last - x.First) * bytes;
    uint8_t* d = destRow + (x.DestStart + x.First) * bytes;
    const uint8_t* s = sourceRow + x.SourceOf(x.First) * bytes;
    switch (FRop) {
      case 0x88:
        for (size_t i = 0; i < n; ++i) d[i] &= s[i];
        break;
      case 0xEE:
        for (size_t i = 0; i < n; ++i) d[i] |= s[i];
        break;
      case 0x66:
        for (size_t i = 0; i < n; ++i) d[i] ^= s[i];
        break;
      case 0x33:
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(~s[i]);
        break;
      default:
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(GenericRop(FRop, 0, s[i], d[i]));
    }
    return true;
  }

  void ReadSource(const uint8_t* row, int64_t x, int n, uint32_t* out) {
    switch (FSourceMode) {
      case TSourceMode::Values:
        return FSourceReader.ReadValues(row, x, n, out);
      case TSourceMode::Colors:
        return FSourceReader.ReadColors(row, x, n, out);
      case TSourceMode::BackgroundTest:
        FSourceReader.ReadColors(row, x, n, out);
        for (int i = 0; i < n; ++i) out[i] = out[i] == FSourceBk ? 1 : 0;
        return;
      case TSourceMode::MonoToColor:
        FSourceReader.ReadValues(row, x, n, out);
        for (int i = 0; i < n; ++i) out[i] = out[i] ? FDestBk : FDestText;
        return;
    }
  }

  // Source pixels for destination indices i .. i + n - 1.
  void GatherSource(const TAxis& x, int64_t i, int n, const uint8_t* row) {
    if (x.Identity()) return ReadSource(row, x.SourceOf(i), n, FS.data());
    int64_t a = x.SourceOf(i), b = x.SourceOf(i + n - 1);
    int64_t lo = std::min(a, b), span = std::max(a, b) - lo + 1;
    if (span <= static_cast<int64_t>(FSpan.size())) {
      ReadSource(row, lo, static_cast<int>(span), FSpan.data());
      for (int k = 0; k < n; ++k) FS[k] = FSpan[x.SourceOf(i + k) - lo];
    } else {
      for (int k = 0; k < n; ++k) ReadSource(row, x.SourceOf(i + k), 1, &FS[k]);
    }
  }

  void Chunk(const TAxis& x, int64_t i, int n, uint8_t* destRow, const uint8_t* sourceRow) {
    int64_t destX = x.DestStart + i;
    if (FUse.Source) GatherSource(x, i, n, sourceRow);
    if (FUse.Dest) {
      if (FDomain == TDomain::Values) {
        FDestReader.ReadValues(destRow, destX, n, FD.data());
      } else {
        FDestReader.ReadColors(destRow, destX, n, FD.data());
      }
    }
    ApplyRop(FRop, FPattern, FS.data(), FD.data(), n, FMask);
    if (FDomain == TDomain::Values) {
      FWriter.WriteValues(destRow, destX, n, FD.data());
    } else {
      FWriter.WriteColors(destRow, destX, n, FD.data());
    }
  }

  const TSurface& FDest;
  const TSurface* FSource;
  uint8_t FRop;
  TRopUse FUse;
  TRowWriter FWriter;
  TRowReader FDestReader, FSourceReader;
  TDomain FDomain = TDomain::Colors;
  TSourceMode FSourceMode = TSourceMode::Colors;
  uint32_t FMask = 0xFFFFFF, FPattern = 0, FSourceBk = 0, FDestBk = 0, FDestText = 0;
  std::array<uint32_t, ChunkPixels> FS{}, FD{};
  std::vector<uint32_t> FSpan;
};

// The part of a source rectangle inside a surface of the given size, as
// x0, y0, x1, y1; empty when x0 >= x1 or y0 >= y1.
std::array<int64_t, 4> ClippedSource(const TTransferRect& r, int64_t width, int64_t height) {
  int64_t x0 = r.Width < 0 ? r.X + r.Width : r.X, x1 = x0 + std::llabs(r.Width);
  int64_t y0 = r.Height < 0 ? r.Y + r.Height : r.Y, y1 = y0 + std::llabs(r.Height);
  return {std::max<int64_t>(x0, 0), std::max<int64_t>(y0, 0), std::min(x1, width), std::min(y1, height)};
}

bool EmptySource(const TTransferRect& r, int64_t width, int64_t height) {
  auto [x0, y0, x1, y1] = ClippedSource(r, width, height);
  return x0 >= x1 || y0 >= y1;
}

// A copy of the part of the source rectangle inside the source (which must
// not be empty), so that a transfer within one surface reads pixels from
// before it started; none when memory is lacking.
std::unique_ptr<TBitmapObject> CopyOfSource(const TSurface& source, TTransferRect& rect) {
  auto [x0, y0, x1, y1] = ClippedSource(rect, source.Width, source.Height);
  auto copy = NewBitmap(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), true, source.Layout);
  if (!copy) return nullptr;
  int bits = source.Layout.BitsPerPixel;
  TRowReader reader(source.Layout);
  TRowWriter writer(source.Layout);
  std::vector<uint32_t> values(bits % 8 ? static_cast<size_t>(x1 - x0) : 0);
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* from = source.Row(static_cast<int>(y));
    uint8_t* to = copy->Surface.Row(static_cast<int>(y - y0));
    if (bits % 8 == 0) {
      std::memcpy(to, from + x0 * (bits / 8), static_cast<size_t>(x1 - x0) * (bits / 8));
    } else {
      reader.ReadValues(from, x0, static_cast<int>(values.size()), values.data());
      writer.WriteValues(to, 0, static_cast<int>(values.size()), values.data());
    }
  }
  rect.X -= x0;
  rect.Y -= y0;
  return copy;
}

bool SameSurface(const TSurface* a, const TSurface* b) { return a && b && a->Bits == b->Bits; }

COLORREF BrushColorOf(const TDcObject& dc) {
  const TBrushObject* brush = Find<TBrushObject>(dc.Brush.Value);
  return brush ? brush->Color : RGB(255, 255, 255);
}

// The pixels of a window context's surface under the source rectangle, read
// into a 32-bit scratch bitmap (the part must not be empty); the rectangle
// is moved onto the copy.
std::unique_ptr<TBitmapObject> ReadDevice(TDeviceSurface& device, TTransferRect& rect) {
  auto [x0, y0, x1, y1] = ClippedSource(rect, device.Width(), device.Height());
  auto copy = NewBitmap(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), true, StandardLayout(32));
  if (!copy) return nullptr;
  if (copy->Surface.Stride > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
  device.ReadPixels(static_cast<int>(x0), static_cast<int>(y0), copy->Surface.Width, copy->Surface.Height,
                    copy->Surface.Bits, static_cast<int>(copy->Surface.Stride));
  rect.X -= x0;
  rect.Y -= y0;
  return copy;
}

// A plain copy from a window context into 32-bit rows of the standard
// layout reads the screen straight into the destination: the scratch copy
// and the transfer would give the same bytes. False when the transfer is
// not such a copy.
bool ReadDeviceInto(const TSurface& dest, TDeviceSurface& device, TTransferRect destRect, TTransferRect sourceRect,
                    DWORD rop) {
  if (rop != SRCCOPY || dest.Layout.BitsPerPixel != 32 || dest.Layout.Masks != StandardLayout(32).Masks ||
      destRect.Width != sourceRect.Width || destRect.Height != sourceRect.Height || destRect.Width <= 0 ||
      destRect.Height <= 0) {
    return false;
  }
  // The part inside both the destination and the device, in source terms.
  int64_t dx = destRect.X - sourceRect.X, dy = destRect.Y - sourceRect.Y;
  int64_t x0 = std::max({sourceRect.X, int64_t{0}, -dx}), y0 = std::max({sourceRect.Y, int64_t{0}, -dy});
  int64_t x1 = std::min({sourceRect.X + sourceRect.Width, int64_t{device.Width()}, dest.Width - dx});
  int64_t y1 = std::min({sourceRect.Y + sourceRect.Height, int64_t{device.Height()}, dest.Height - dy});
  if (x0 >= x1 || y0 >= y1) return true;
  ptrdiff_t stride = dest.TopDown ? static_cast<ptrdiff_t>(dest.Stride) : -static_cast<ptrdiff_t>(dest.Stride);
  uint8_t* first = dest.Row(static_cast<int>(y0 + dy)) + (x0 + dx) * 4;
  device.ReadPixels(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
                    first, stride);
  return true;
}

}  // namespace

bool Transfer(const TTransferEnd& dest, const TTransferEnd& source, TTransferRect destRect, TTransferRect sourceRect,
              DWORD rop, TTransferRules rules) {
  uint8_t index = static_cast<uint8_t>(rop >> 16);
  TRopUse use = UseOf(index);
  if (!dest.Surface || (use.Source && !source.Surface)) return false;
  const TSurface& to = *dest.Surface;
  TTransferEnd from = source;
  std::unique_ptr<TBitmapObject> copy;
  if (!use.Source) {
    from.Surface = nullptr;
    sourceRect = destRect;
  } else if (SameSurface(source.Surface, dest.Surface)) {
    if (EmptySource(sourceRect, source.Surface->Width, source.Surface->Height)) return true;
    copy = CopyOfSource(*source.Surface, sourceRect);
    if (!copy) return false;
    from.Surface = &copy->Surface;
  }
  const TSurface& limits = from.Surface ? *from.Surface : to;
  TAxis x, y;
  if (!MakeAxis(destRect.X, destRect.Width, sourceRect.X, sourceRect.Width, to.Width, limits.Width, x) ||
      !MakeAxis(destRect.Y, destRect.Height, sourceRect.Y, sourceRect.Height, to.Height, limits.Height, y)) {
    return true;  // nothing inside both surfaces
  }
  try {
    TTransferJob job(dest, from, index, rules);
    job.Run(x, y);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace Gdi

using namespace Gdi;

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
  TDcObject* to = Find<TDcObject>(dest.Value);
  TSurface* surface = to ? SelectedSurface(*to) : nullptr;
  if (!surface) return FALSE;
  TTransferEnd destEnd{surface, to->BkColor, to->TextColor, BrushColorOf(*to)};
  TTransferRect destRect{xDest, yDest, destWidth, destHeight}, sourceRect{xSrc, ySrc, srcWidth, srcHeight};
  TTransferEnd sourceEnd;
  std::unique_ptr<TBitmapObject> deviceCopy;
  if (UseOf(static_cast<uint8_t>(rop >> 16)).Source) {
    TDcObject* from = Find<TDcObject>(src.Value);
    if (!from) return FALSE;
    sourceEnd = {SelectedSurface(*from), from->BkColor, from->TextColor, BrushColorOf(*from)};
    if (from->Device) {
      if (destWidth == 0 || destHeight == 0 || EmptySource(sourceRect, from->Device->Width(), from->Device->Height())) {
        return TRUE;
      }
      if (ReadDeviceInto(*surface, *from->Device, destRect, sourceRect, rop)) return TRUE;
      deviceCopy = ReadDevice(*from->Device, sourceRect);
      if (!deviceCopy) return FALSE;
      sourceEnd.Surface = &deviceCopy->Surface;
    }
  }
  return Transfer(destEnd, sourceEnd, destRect, sourceRect, rop, TTransferRules::Context) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  TDcObject* to = Find<TDcObject>(dc.Value);
  TSurface* surface = to ? SelectedSurface(*to) : nullptr;
  TDibDescription dib;
  if (!surface || !DescribeDib(info, usage, dc, dib)) return 0;
  bool usesSource = UseOf(static_cast<uint8_t>(rop >> 16)).Source;
  if (usesSource && !bits) return 0;
  TSurface source{dib.Width,
                  dib.Height,
                  dib.TopDown,
                  dib.Stride,
                  const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)),
                  std::move(dib.Layout)};
  // The source rectangle of a bottom-up image is measured from its bottom row.
  int64_t sourceTop = dib.TopDown ? ySrc : int64_t{dib.Height} - ySrc - srcHeight;
  TTransferEnd destEnd{surface, to->BkColor, to->TextColor, BrushColorOf(*to)};
  TTransferEnd sourceEnd{usesSource ? &source : nullptr};
  if (!Transfer(destEnd, sourceEnd, {xDest, yDest, destWidth, destHeight}, {xSrc, sourceTop, srcWidth, srcHeight}, rop,
                TTransferRules::Colors)) {
    return 0;
  }
  // The number of source scan lines, as the caller counts them.
  return static_cast<int>(std::min<int64_t>(std::llabs(int64_t{srcHeight}), std::numeric_limits<int>::max()));
}
