#include "platform/graphics/JpegImage.h"

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>

#include "platform/base/Format.h"
#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"

int JpegErrorNumber(int libraryCode) {
  if (libraryCode == JERR_NO_SOI) return 52;
  if (libraryCode == JERR_NO_QUANT_TABLE) return JERR_NO_SOI;
  return libraryCode;
}

namespace {

[[noreturn]] void RaiseJpegError(int libraryCode) {
  throw EJPEG(Format(RtlText::SJPEGError, {JpegErrorNumber(libraryCode)}));
}

void Check(int libraryCode) {
  if (libraryCode != 0) RaiseJpegError(libraryCode);
}

struct TMallocDeleter {
  void operator()(unsigned char* p) const noexcept { std::free(p); }
};

// Top-down row pointers of a 24- or 32-bit bitmap, to decode into.
std::vector<unsigned char*> RowsOf(TBitmap& bitmap) {
  std::vector<unsigned char*> rows(static_cast<size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y) rows[y] = static_cast<unsigned char*>(bitmap.ScanLine(y));
  return rows;
}

// The same to encode from, leaving a shared image shared.
std::vector<const unsigned char*> ReadOnlyRowsOf(const TBitmap& bitmap) {
  std::vector<const unsigned char*> rows(static_cast<size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    rows[y] = static_cast<const unsigned char*>(bitmap.ReadOnlyScanLine(y));
  return rows;
}

// Top-down row pointers of the 32-bit section a canvas draws into, when the
// rectangle is exactly the whole section of that size; none otherwise.
std::vector<unsigned char*> SectionRowsFor(TCanvas& canvas, const RECT& rect, int width, int height) {
  if (!(rect == RECT{0, 0, width, height})) return {};
  HDC dc = canvas.Handle();
  DIBSECTION section{};
  if (!dc || GetObjectA(GetCurrentObject(dc, TGdiKind::Bitmap), sizeof section, &section) != sizeof section) return {};
  const BITMAP& bm = section.dsBm;
  if (!bm.bmBits || bm.bmBitsPixel != 32 || bm.bmWidth != width || bm.bmHeight != height ||
      section.dsBitfields[0] != 0xFF0000 || section.dsBitfields[1] != 0xFF00 || section.dsBitfields[2] != 0xFF)
    return {};
  bool topDown = section.dsBmih.biHeight < 0;
  std::vector<unsigned char*> rows(static_cast<size_t>(height));
  auto* bits = static_cast<unsigned char*>(bm.bmBits);
  for (int y = 0; y < height; ++y)
    rows[y] = bits + static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(topDown ? y : height - 1 - y);
  return rows;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

long TJPEGImage::MaxLibraryMemory() {
  uint64_t limit = std::min<uint64_t>(PhysicalMemoryBytes() / 2, uint64_t{2} << 30);
  return static_cast<long>(limit);
}

void TJPEGImage::Clear() {
  FData.clear();
  FBitmap.reset();
  FDecoded = false;
  FIncomplete = false;
  FWidth = 0;
  FHeight = 0;
}

void TJPEGImage::SetCompressionQuality(int quality) { FCompressionQuality = std::clamp(quality, 1, 100); }

void TJPEGImage::CopyFrom(const TPersistent* source) {
  if (!source) {
    Clear();
    Changed();
    return;
  }
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    if (jpeg == this) return;
    Clear();
    FData = jpeg->FData;
    if (jpeg->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->CopyFrom(jpeg->FBitmap.get());
    }
    FDecoded = jpeg->FDecoded;
    FIncomplete = jpeg->FIncomplete;
    FWidth = jpeg->FWidth;
    FHeight = jpeg->FHeight;
    FCompressionQuality = jpeg->FCompressionQuality;
    FGrayscale = jpeg->FGrayscale;
    FProgressiveEncoding = jpeg->FProgressiveEncoding;
    FSmoothing = jpeg->FSmoothing;
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    auto copy = std::make_unique<TBitmap>();
    copy->CopyFrom(bitmap);
    Clear();
    FWidth = copy->Width();
    FHeight = copy->Height();
    FBitmap = std::move(copy);
    FDecoded = true;
    Changed();
    return;
  }
  TGraphic::CopyFrom(source);
}

void TJPEGImage::CopyInto(TPersistent& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return TGraphic::CopyInto(dest);
  DIBNeeded();
  bitmap->CopyFrom(FBitmap.get());
}

void TJPEGImage::DrawOnCanvas(TCanvas& canvas, const RECT& rect) {
  if (!FDecoded && !FData.empty()) {
    // Drawn 1:1 over a whole 32-bit bitmap, as when a file is opened: the
    // decoded rows would be copied there as they are, so decode there.
    std::vector<unsigned char*> rows = SectionRowsFor(canvas, rect, FWidth, FHeight);
    if (!rows.empty()) {
      int lostData = 0;
      Check(OstraneJpegDecode(FData.data(), FData.size(), MaxLibraryMemory(), FSmoothing, rows.data(), FWidth, FHeight,
                              4, &lostData));
      FIncomplete = lostData != 0;
      return;
    }
  }
  DIBNeeded();
  if (FBitmap && !FBitmap->Empty()) FBitmap->DrawOnCanvas(canvas, rect);
}

bool TJPEGImage::CoversItsRectangle() const { return !IsEmpty() && (!FBitmap || FBitmap->CoversItsRectangle()); }

bool TJPEGImage::IsEmpty() const { return FData.empty() && (!FBitmap || FBitmap->Empty()); }

void TJPEGImage::ReadFromStream(TStream& stream) {
  Clear();
  int64_t size = stream.Remaining();
  std::vector<uint8_t> data(static_cast<size_t>(CheckedSize({static_cast<uint64_t>(size)})));
  stream.ReadBuffer(data.data(), size);
  OstraneJpegHeader header{};
  Check(OstraneJpegReadHeader(data.data(), data.size(), MaxLibraryMemory(), &header));
  // libjpeg would decode a file that ends early into a full-size image; one
  // too short to hold its image is refused before anything is allocated.
  if (data.size() < header.MinDataBytes) RaiseJpegError(JERR_INPUT_EOF);
  CheckImagePixels(static_cast<uint64_t>(header.Width), static_cast<uint64_t>(header.Height));
  FData = std::move(data);
  FWidth = header.Width;
  FHeight = header.Height;
  Changed();
}

void TJPEGImage::DIBNeeded() const {
  if (FDecoded || FData.empty()) return;
  // 32 bits per pixel: the layout a canvas draws from without converting.
  // The decoder writes every row, so the bitmap is not filled first.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  if (FWidth > 0 && FHeight > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = FWidth;
    info.bmiHeader.biHeight = FHeight;
    info.bmiHeader.biBitCount = 32;
    bitmap->NewImage(info);
  }
  std::vector<unsigned char*> rows = RowsOf(*bitmap);
  int lostData = 0;
  Check(OstraneJpegDecode(FData.data(), FData.size(), MaxLibraryMemory(), FSmoothing, rows.data(), FWidth, FHeight, 4,
                          &lostData));
  FIncomplete = lostData != 0;
  FBitmap = std::move(bitmap);
  FDecoded = true;
}

void TJPEGImage::JPEGNeeded() {
  if (!FData.empty()) return;
  // 24- and 32-bit rows go to the encoder as they are; other formats
  // through a 24-bit copy.
  TBitmap converted;
  TBitmap* source = FBitmap.get();
  TPixelFormat format = source ? source->PixelFormat() : TPixelFormat::pf24bit;
  int bits = source ? source->BitsPerPixel() : 0;
  bool direct = (bits == 24 && format == TPixelFormat::pf24bit) ||
                (bits == 32 && (format == TPixelFormat::pf32bit || format == TPixelFormat::pfDevice));
  if (source && !direct) {
    converted.CopyFrom(source);
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    source = &converted;
    bits = 24;
  }
  std::vector<const unsigned char*> rows = source ? ReadOnlyRowsOf(*source) : std::vector<const unsigned char*>();
  int width = source ? source->Width() : 0;
  OstraneJpegOutput output{};
  Check(OstraneJpegEncode(rows.data(), width, static_cast<int>(rows.size()), bits / 8, FCompressionQuality, FGrayscale,
                          FProgressiveEncoding, &output));
  std::unique_ptr<unsigned char, TMallocDeleter> owned(output.Data);
  FData.assign(output.Data, output.Data + output.Size);
}

void TJPEGImage::WriteToStream(TStream& stream) {
  JPEGNeeded();
  stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

TBitmap& TJPEGImage::Bitmap() const {
  DIBNeeded();
  if (!FBitmap) {
    FBitmap = std::make_unique<TBitmap>();
    FDecoded = true;
  }
  return *FBitmap;
}
