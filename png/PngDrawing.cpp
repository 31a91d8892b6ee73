// Drawing onto canvases, with one transparent colour or with partial
// transparency, and conversion into bitmaps.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "png/GdiHandles.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/PngRowSink.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunktRNS.h"

using namespace PngGdi;

namespace {

// A destination rectangle with left <= right and top <= bottom, its size
// held wide enough for any pair of 32-bit edges.
struct TDestArea {
  int32_t Left = 0, Top = 0;
  int64_t Width = 0, Height = 0;
};

// A palette of the header's colour table, as many entries as its cells address.
HPALETTE ColorTablePalette(const TChunkIHDR& header) {
  LOGPALETTE logical;
  logical.palNumEntries = static_cast<WORD>(1u << std::min(header.BitCount(), 8));
  for (int i = 0; i < logical.palNumEntries; ++i) {
    const RGBQUAD& c = header.BitmapInfo().bmiColors[i];
    logical.palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  return CreatePalette(&logical);
}

TDestArea Normalised(const RECT& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(int64_t{r.right} - r.left),
          std::abs(int64_t{r.bottom} - r.top)};
}

// Sizes the GDI takes as int; larger areas cannot be drawn into.
void CheckDrawableSize(const TDestArea& area) {
  if (area.Width > INT32_MAX / 4 || area.Height > INT32_MAX) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
}

// The blend of one channel: exactly the buffer for a = 0 and exactly the
// source for a = 255; the sum never exceeds 65280.
inline uint8_t Blend(unsigned source, unsigned buffer, unsigned a) {
  return static_cast<uint8_t>((source * a + buffer * (255 - a) + 255) >> 8);
}

inline void BlendPixel(uint8_t* bgrx, unsigned blue, unsigned green, unsigned red, unsigned a) {
  bgrx[0] = Blend(blue, bgrx[0], a);
  bgrx[1] = Blend(green, bgrx[1], a);
  bgrx[2] = Blend(red, bgrx[2], a);
}

// The source column of every destination column: the integer part of
// i / (W / image width), the same mapping for rows.
std::vector<int32_t> SourceColumns(int64_t destSize, int32_t imageSize, bool stretched) {
  std::vector<int32_t> map(static_cast<size_t>(destSize));
  const double factor = stretched ? static_cast<double>(destSize) / imageSize : 1.0;
  for (int64_t i = 0; i < destSize; ++i)
    map[static_cast<size_t>(i)] = std::min(static_cast<int32_t>(static_cast<double>(i) / factor), imageSize - 1);
  return map;
}

// Colour and alpha of every palette index of a partially transparent
// palette image; an index without palette entry fails when it is met.
struct TPaletteBlend {
  const TChunkPLTE* Palette;
  const TChunktRNS* Transparency;
  uint32_t Entries[256] = {};
  bool Known[256] = {};

  uint32_t Entry(unsigned index) {
    if (!Known[index]) {
      if (!Palette) RaisePngError<EPngError>(PngText::SNoSuchPaletteEntry);
      Entries[index] = Palette->PaletteEntry(static_cast<int>(index));
      Known[index] = true;
    }
    return Entries[index];
  }
  unsigned Alpha(unsigned index) const { return Transparency ? Transparency->FAlphaValues[index] : 255; }
};

// One row of the blend into 32-bit cells holding what lies beneath: the
// image's row (its cells and alpha), column i taken from columns[i].
void BlendRow(int bitCount, uint8_t colorType, const uint8_t* source, const uint8_t* alpha, const int32_t* columns,
              int W, TPaletteBlend& palette, uint8_t* out) {
  uint8_t* pixel = out;
  if (bitCount == 24 && alpha) {
    for (int i = 0; i < W; ++i, pixel += 4) {
      const int32_t sx = columns[static_cast<size_t>(i)];
      const unsigned a = alpha[sx];
      const uint8_t* cell = source + 3 * sx;
      if (a == 0) continue;
      if (a == 255) {
        pixel[0] = cell[0], pixel[1] = cell[1], pixel[2] = cell[2];
        continue;
      }
      BlendPixel(pixel, cell[0], cell[1], cell[2], a);
    }
  } else if ((bitCount == 1 || bitCount == 4 || bitCount == 8) && colorType == ctGreyAlpha && alpha) {
    // The raw grey value, not its colour-table entry.
    for (int i = 0; i < W; ++i, pixel += 4) {
      const int32_t sx = columns[static_cast<size_t>(i)];
      BlendPixel(pixel, source[sx], source[sx], source[sx], alpha[sx]);
    }
  } else if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
    const int d = bitCount;
    const unsigned mask = (1u << d) - 1;
    for (int i = 0; i < W; ++i, pixel += 4) {
      const int64_t bit = int64_t{columns[static_cast<size_t>(i)]} * d;
      const unsigned k = (source[bit / 8] >> ((8 - d) - bit % 8)) & mask;
      const uint32_t entry = palette.Entry(k);
      BlendPixel(pixel, entry & 0xFF, (entry >> 8) & 0xFF, (entry >> 16) & 0xFF, palette.Alpha(k));
    }
  }
}

// An image's rows drawn onto a bitmap of its size as they are decoded, a
// band at a time, the way DrawOnCanvas draws the whole image at its own
// size: every pixel comes out as that drawing makes it. A band stays in
// the cache between its decoding and its drawing.
class TRowsOnto final : public TPNGRowSink {
 public:
  explicit TRowsOnto(TBitmap& bitmap) : FBitmap(bitmap) {}

  TPNGRowCells Begin(const TPNGObject& image, bool canBgrx) override {
    if (FBegun) return TPNGRowCells::rcRefused;
    FKind = image.TransparencyKind();
    const TChunkIHDR& header = image.HeaderChunk();
    FInfo = header.BitmapInfo();
    FWidth = static_cast<int32_t>(header.Header().Width);
    FHeight = static_cast<int32_t>(header.Header().Height);
    FRowBytes = header.RowBytes();
    if (FWidth <= 0 || FHeight <= 0 || FRowBytes <= 0) return TPNGRowCells::rcRefused;
    if (FKind == TPNGTransparency::trPartial) {
      // Blended in place over the white: the blend buffer's copies from and
      // to a standard 32-bit bitmap would move the bytes unchanged.
      if (!IsStandard32(FBitmap.DibInfo().bmiHeader)) return TPNGRowCells::rcRefused;
      FBitmap.SetHeight(FHeight);
      FBitmap.SetWidth(FWidth);
      FColorType = header.Header().ColorType;
      FPalette = std::make_unique<TPaletteBlend>(
          TPaletteBlend{image.Chunks().FirstOfClass<TChunkPLTE>(), image.Chunks().FirstOfClass<TChunktRNS>()});
      FColumns.resize(static_cast<size_t>(FWidth));
      for (int32_t i = 0; i < FWidth; ++i) FColumns[static_cast<size_t>(i)] = i;
    } else if (FKind == TPNGTransparency::trBinary) {
      // Its masks work on each pixel alone: drawn a band at a time, the
      // result is the same as drawn whole.
      FBitmap.SetHeight(FHeight);
      FBitmap.SetWidth(FWidth);
      FImage = &const_cast<TPNGObject&>(image);
      FKey = ColorToRGB(image.KeyColor());
    } else {
      // Every pixel is drawn: no white beneath.
      FBitmap.SetSizeForDrawing(FWidth, FHeight);
    }
    FBegun = true;
    // Drawing 24-bit rows onto standard 32-bit ones moves the three bytes
    // and clears the fourth: the decoder stores them so in the bitmap.
    FDirect = FKind == TPNGTransparency::trNone && canBgrx && FInfo.bmiHeader.biBitCount == 24 &&
              IsStandard32(FBitmap.DibInfo().bmiHeader) && FBitmap.Width() == FWidth && FBitmap.Height() == FHeight;
    if (FDirect) return TPNGRowCells::rcBgrx;
    FBandRows = static_cast<int32_t>(std::clamp<int64_t>(BandBytes / FRowBytes, 1, FHeight));
    FBand = AllocateZeroed(uint64_t(FRowBytes) * uint64_t(FBandRows));
    if (header.AlphaPlane()) FAlpha = AllocateZeroed(uint64_t(FWidth) * uint64_t(FBandRows));
    if (header.LowBytes()) FLowBytes = AllocateZeroed(uint64_t(FRowBytes));
    return TPNGRowCells::rcImage;
  }
  TPNGRowTarget Row(int32_t y) override {
    if (FDirect) return {static_cast<uint8_t*>(FBitmap.ScanLine(y)), nullptr, nullptr};
    // Bands go to the masks bottom-up, as the image's rows are stored.
    const int64_t j = FKind == TPNGTransparency::trBinary
                          ? std::min<int64_t>(FBandRows, FHeight - FBandTop) - 1 - (y - FBandTop)
                          : y - FBandTop;
    return {FBand.get() + FRowBytes * j, FAlpha ? FAlpha.get() + FWidth * j : nullptr, FLowBytes.get()};
  }
  void Stored(int32_t y) override {
    if (FDirect)
      FBandTop = y + 1;
    else if (y + 1 - FBandTop == FBandRows || y + 1 == FHeight)
      DrawBand(y + 1);
  }

  // Whether all rows were drawn as the loaded image draws: a chunk after
  // the image data may still change that.
  bool DrewAll(const TPNGObject& image) const {
    return FBegun && FBandTop == FHeight && image.TransparencyKind() == FKind &&
           std::memcmp(&FInfo, &image.HeaderChunk().BitmapInfo(), sizeof FInfo) == 0;
  }
  bool Began() const { return FBegun; }

 private:
  static constexpr int64_t BandBytes = 256 * 1024;

  static bool IsStandard32(const BITMAPINFOHEADER& h) { return h.biBitCount == 32 && h.biCompression == BI_RGB; }

  void DrawBand(int32_t end) {
    const int32_t rows = end - FBandTop;
    if (FKind == TPNGTransparency::trPartial) {
      for (int32_t j = 0; j < rows; ++j)
        BlendRow(FInfo.bmiHeader.biBitCount, FColorType, FBand.get() + int64_t{FRowBytes} * j,
                 FAlpha ? FAlpha.get() + int64_t{FWidth} * j : nullptr, FColumns.data(), FWidth, *FPalette,
                 static_cast<uint8_t*>(FBitmap.ScanLine(FBandTop + j)));
    } else if (FKind == TPNGTransparency::trBinary) {
      BITMAPINFO band = FInfo;
      band.bmiHeader.biHeight = rows;
      band.bmiHeader.biSizeImage = 0;
      FImage->DrawWithTransparentColor(FBitmap.Canvas().Handle(), FBand.get(), band, FKey,
                                       RECT{0, FBandTop, FWidth, end});
    } else {
      BITMAPINFO band = FInfo;
      band.bmiHeader.biHeight = -rows;
      band.bmiHeader.biSizeImage = 0;
      const HDC dc = FBitmap.Canvas().Handle();
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, FBandTop, FWidth, rows, 0, 0, FWidth, rows, FBand.get(), &band, DIB_RGB_COLORS, SRCCOPY);
    }
    FBandTop = end;
  }

  TBitmap& FBitmap;
  TPNGTransparency FKind = TPNGTransparency::trNone;
  BITMAPINFO FInfo{};
  int32_t FWidth = 0, FHeight = 0, FRowBytes = 0, FBandRows = 0, FBandTop = 0;
  uint8_t FColorType = 0;
  TPNGObject* FImage = nullptr;
  COLORREF FKey = 0;
  TZeroedBlock FBand, FAlpha, FLowBytes;
  std::unique_ptr<TPaletteBlend> FPalette;
  std::vector<int32_t> FColumns;
  bool FBegun = false;
  bool FDirect = false;
};

// The sink is the object's only for the load.
class TRowSinkScope {
 public:
  TRowSinkScope(TPNGObject& image, TPNGRowSink& sink) : FImage(image) { FImage.SetRowSink(&sink); }
  ~TRowSinkScope() { FImage.SetRowSink(nullptr); }
  TRowSinkScope(const TRowSinkScope&) = delete;
  TRowSinkScope& operator=(const TRowSinkScope&) = delete;

 private:
  TPNGObject& FImage;
};

}  // namespace

bool TPNGObject::LoadFromFileOnto(const std::string& fileName, TBitmap& bitmap) {
  TRowsOnto onto(bitmap);
  {
    TRowSinkScope scope(*this, onto);
    LoadFromFile(fileName);
  }
  if (onto.DrewAll(*this)) return true;
  // Rows that went to the bitmap are not in the image: it is read again,
  // and the bitmap given back as it came.
  if (onto.Began()) {
    TBitmap none;
    bitmap.MoveFrom(none);
    LoadFromFile(fileName);
  }
  return false;
}

void TPNGObject::DrawOnCanvas(TCanvas& canvas, const RECT& rect) {
  if (IsEmpty()) return;
  TChunkIHDR& header = ClassCast<TChunkIHDR>(Chunks().ChunkAt(0));
  // A header whose buffer could not be made (a failed load) has nothing to show.
  if (!header.HasBuffer()) return;
  const HDC dc = canvas.Handle();
  switch (TransparencyKind()) {
    case TPNGTransparency::trBinary:
      DrawWithTransparentColor(dc, header.Pixels(), header.BitmapInfo(), ColorToRGB(KeyColor()), rect);
      break;
    case TPNGTransparency::trPartial:
      DrawWithAlpha(dc, rect);
      break;
    case TPNGTransparency::trNone: {
      // Extents beyond 32 bits belong to no surface: nothing to draw.
      const int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
      if (width != static_cast<int32_t>(width) || height != static_cast<int32_t>(height)) return;
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, rect.left, rect.top, static_cast<int>(width), static_cast<int>(height), 0, 0,
                    static_cast<int>(header.Header().Width), static_cast<int>(header.Header().Height), header.Pixels(),
                    &header.BitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
      break;
    }
  }
}

void TPNGObject::DrawWithTransparentColor(HDC dc, const uint8_t* pixels, const BITMAPINFO& info, COLORREF transparent,
                                          const RECT& rect) {
  const TDestArea area = Normalised(rect);
  if (area.Width == 0 || area.Height == 0) return;
  CheckDrawableSize(area);
  const int w = std::abs(info.bmiHeader.biWidth), h = std::abs(info.bmiHeader.biHeight);
  const int W = static_cast<int>(area.Width), H = static_cast<int>(area.Height);

  TOwnedDC imageDC(CreateCompatibleDC(dc));
  TOwnedObject<HBITMAP> image(CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS));
  TSelection imageSelected(imageDC.Get(), image.Get());
  TOwnedDC maskDC(CreateCompatibleDC(dc));
  TOwnedObject<HBITMAP> mask(CreateBitmap(W, H, 1, 1, nullptr));
  TSelection maskSelected(maskDC.Get(), mask.Get());
  TOwnedDC inverseDC(CreateCompatibleDC(dc));
  TOwnedObject<HBITMAP> inverse(CreateBitmap(W, H, 1, 1, nullptr));
  TSelection inverseSelected(inverseDC.Get(), inverse.Get());
  TOwnedDC compositeDC(CreateCompatibleDC(dc));
  TOwnedObject<HBITMAP> composite(CreateCompatibleBitmap(dc, W, H));
  TSelection compositeSelected(compositeDC.Get(), composite.Get());
  if (!imageDC || !image || !maskDC || !mask || !inverseDC || !inverse || !compositeDC || !composite)
    RaisePngError<EPNGOutMemory>(PngText::SOutMemory);

  // Colour to monochrome: pixels of the background colour become 1.
  const COLORREF background = SetBkColor(imageDC.Get(), transparent);
  StretchBlt(maskDC.Get(), 0, 0, W, H, imageDC.Get(), 0, 0, w, h, SRCCOPY);
  SetBkColor(imageDC.Get(), background);
  BitBlt(inverseDC.Get(), 0, 0, W, H, maskDC.Get(), 0, 0, NOTSRCCOPY);
  // The background where the image is transparent, black elsewhere.
  BitBlt(compositeDC.Get(), 0, 0, W, H, dc, area.Left, area.Top, SRCCOPY);
  BitBlt(compositeDC.Get(), 0, 0, W, H, maskDC.Get(), 0, 0, SRCAND);
  // The image with its transparent pixels black, laid over it.
  StretchBlt(imageDC.Get(), 0, 0, w, h, inverseDC.Get(), 0, 0, W, H, SRCAND);
  StretchBlt(compositeDC.Get(), 0, 0, W, H, imageDC.Get(), 0, 0, w, h, SRCPAINT);
  BitBlt(dc, area.Left, area.Top, W, H, compositeDC.Get(), 0, 0, SRCCOPY);
}

void TPNGObject::DrawWithAlpha(HDC dc, const RECT& rect) {
  if (rect.right == rect.left || rect.bottom == rect.top) return;
  const TDestArea area = Normalised(rect);
  CheckDrawableSize(area);
  const int W = static_cast<int>(area.Width), H = static_cast<int>(area.Height);
  const TChunkIHDR& header = HeaderChunk();
  const int32_t imageWidth = static_cast<int32_t>(header.Header().Width);
  const int32_t imageHeight = static_cast<int32_t>(header.Header().Height);
  if (!header.HasBuffer() || imageWidth <= 0 || imageHeight <= 0) return;
  // The blend buffer: 32-bit, rows top-down, W x H.
  BITMAPINFO bufferInfo{};
  bufferInfo.bmiHeader.biWidth = W;
  bufferInfo.bmiHeader.biHeight = -H;
  bufferInfo.bmiHeader.biPlanes = 1;
  bufferInfo.bmiHeader.biBitCount = 32;
  bufferInfo.bmiHeader.biCompression = BI_RGB;
  TOwnedDC bufferDC(CreateCompatibleDC(HDC{}));
  void* bits = nullptr;
  TOwnedObject<HBITMAP> buffer(bufferDC ? CreateDIBSection(bufferDC.Get(), &bufferInfo, DIB_RGB_COLORS, &bits, 0, 0)
                                        : HBITMAP{});
  if (!buffer || !bits) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  TSelection bufferSelected(bufferDC.Get(), buffer.Get());
  BitBlt(bufferDC.Get(), 0, 0, W, H, dc, area.Left, area.Top, SRCCOPY);

  const bool stretched = imageWidth != W || imageHeight != H;
  const std::vector<int32_t> columns = SourceColumns(W, imageWidth, stretched);
  const std::vector<int32_t> rows = SourceColumns(H, imageHeight, stretched);
  const int bitCount = header.BitCount();
  const uint8_t colorType = header.Header().ColorType;
  const uint8_t* alphaPlane = header.AlphaPlane();
  TPaletteBlend palette{Chunks().FirstOfClass<TChunkPLTE>(), Chunks().FirstOfClass<TChunktRNS>()};
  auto* out = static_cast<uint8_t*>(bits);
  for (int r = 0; r < H; ++r, out += 4 * static_cast<size_t>(W)) {
    const int32_t sy = rows[static_cast<size_t>(r)];
    const uint8_t* source = header.Pixels() + int64_t{header.RowBytes()} * (imageHeight - 1 - sy);
    const uint8_t* alpha = alphaPlane ? alphaPlane + int64_t{imageWidth} * sy : nullptr;
    BlendRow(bitCount, colorType, source, alpha, columns.data(), W, palette, out);
  }
  BitBlt(dc, area.Left, area.Top, W, H, bufferDC.Get(), 0, 0, SRCCOPY);
}

void TPNGObject::CopyInto(TPersistent& dest) const {
  if (auto* png = dynamic_cast<TPNGObject*>(&dest)) {
    png->CopyFromPNG(*this);
    return;
  }
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  // Not the graphic's default, which would size and draw into any bitmap:
  // without a header there is nothing to convert.
  if (!bitmap || !HasHeader()) {
    TPersistent::CopyInto(dest);
    return;
  }
  const TPixelFormat format = BitmapFormatFor();
  if (format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit) {
    CopyIntoIndexed(*bitmap, format);
  } else {
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(ImageWidth(), ImageHeight());
    // Drawing does not change this object; the canvas wants a graphic it may draw.
    bitmap->Canvas().Draw(0, 0, const_cast<TPNGObject&>(*this));
  }
  if (TransparencyKind() == TPNGTransparency::trBinary) {
    if (const TChunktRNS* trns = Chunks().FirstOfClass<TChunktRNS>()) bitmap->SetTransparentColor(trns->KeyColor());
    bitmap->SetTransparent(true);
  }
}

// The bitmap takes the image's own colour table, not the format's standard
// one: mapped onto the 16 standard colours, greys and palette colours
// collapse. An image with one transparent colour is drawn over a 24-bit copy
// of what the bitmap holds first, since its masks work on colours, not on
// cells of a colour table; that copy is then mapped onto the image's table.
void TPNGObject::CopyIntoIndexed(TBitmap& bitmap, TPixelFormat format) const {
  auto& self = const_cast<TPNGObject&>(*this);  // drawing does not change it
  std::unique_ptr<TBitmap> composed;
  if (TransparencyKind() == TPNGTransparency::trBinary) {
    composed = std::make_unique<TBitmap>();
    if (!bitmap.Empty()) composed->CopyFrom(&bitmap);
    composed->SetTransparent(false);
    composed->SetPixelFormat(TPixelFormat::pf24bit);
    composed->SetSize(ImageWidth(), ImageHeight());
    composed->Canvas().Draw(0, 0, self);
  }
  // Emptied first: what follows covers every pixel of the new image.
  bitmap.CopyFrom(nullptr);
  bitmap.SetPixelFormat(format);
  HPALETTE table = ColorTablePalette(HeaderChunk());
  if (!table) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  bitmap.AdoptPalette(table);
  bitmap.SetSizeForDrawing(ImageWidth(), ImageHeight());
  if (composed)
    bitmap.Canvas().Draw(0, 0, *composed);
  else
    bitmap.Canvas().Draw(0, 0, self);
}

TPixelFormat TPNGObject::BitmapFormatFor() const {
  if (TransparencyKind() == TPNGTransparency::trPartial) return TPixelFormat::pf24bit;
  const TIHDRHeader& h = HeaderChunk().Header();
  if (h.BitDepth == 1) return TPixelFormat::pf1bit;
  if (h.BitDepth == 2 || h.BitDepth == 4) return TPixelFormat::pf4bit;
  if (h.BitDepth == 8 || h.BitDepth == 16) {
    if (h.ColorType == ctGrey || h.ColorType == ctRgb) return TPixelFormat::pf24bit;
    if (h.ColorType == ctPalette) return TPixelFormat::pf8bit;
  }
  throw Exception("");
}
