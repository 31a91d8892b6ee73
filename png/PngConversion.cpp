// Conversion from bitmaps, copies of PNG objects, pixel access, resizing
// and the clipboard.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "png/ChunkRegistry.h"
#include "png/GdiHandles.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIEND.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"
#include "png/chunks/ChunktRNS.h"

using namespace PngGdi;

namespace {

// Appends a chunk, the list taking it over only once it holds it.
void AppendChunk(TPNGList& list, std::unique_ptr<TChunk> chunk) {
  list.AppendItem(chunk.get());
  static_cast<void>(chunk.release());
}

// Bits per pixel of bitmaps the conversion can read: the palette formats
// and every format of 16 bits or more.
bool IsConvertibleBitCount(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits >= 16; }

// The cell of column x in a row of b-bit cells, most significant bits first.
struct TCellPosition {
  int64_t Byte;
  int Shift;
};
TCellPosition CellOf(int x, int b) {
  const int perByte = 8 / b;
  return {x / perByte, 8 - b - b * (x % perByte)};
}

}  // namespace

// ---- Assignment

void TPNGObject::CopyFrom(const TPersistent* source) {
  if (!source) {
    ClearChunks();
    return;
  }
  if (const auto* png = dynamic_cast<const TPNGObject*>(source)) {
    CopyFromPNG(*png);
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    // Asking a bitmap for its colour and handle may create them.
    auto& readable = const_cast<TBitmap&>(*bitmap);
    const COLORREF key = ColorToRGB(readable.TransparentColor());
    const bool useKey = readable.Transparent();
    BuildFromBitmapHandle(readable.ReadOnlyHandle(), useKey, static_cast<TColor>(key));
    return;
  }
  TGraphic::CopyFrom(source);
}

void TPNGObject::BuildFromBitmapHandle(HBITMAP handle, bool useKey, TColor key) {
  // An empty bitmap has no PNG form (the format has no image of size 0);
  // it is refused before anything of this object changes.
  BITMAP description{};
  if (!handle || GetObjectA(handle, sizeof description, &description) == 0 || description.bmWidth <= 0 ||
      description.bmHeight == 0 || description.bmHeight == INT32_MIN || !IsConvertibleBitCount(description.bmBitsPixel))
    throw EInvalidGraphic(RtlText::SInvalidBitmap);

  ClearChunks();
  auto header = std::make_unique<TChunkIHDR>(this);
  header->FillFromBitmap(handle, description);
  const bool usesPalette = header->UsesPalette();
  std::unique_ptr<TChunkPLTE> palette = usesPalette ? std::make_unique<TChunkPLTE>(this) : nullptr;
  std::unique_ptr<TChunktRNS> transparency = useKey ? std::make_unique<TChunktRNS>(this) : nullptr;
  TChunkPLTE* paletteChunk = palette.get();
  TChunktRNS* transparencyChunk = transparency.get();
  TChunkIHDR* headerChunk = header.get();

  AppendChunk(*FChunks, std::move(header));
  if (palette) AppendChunk(*FChunks, std::move(palette));
  if (transparency) AppendChunk(*FChunks, std::move(transparency));
  AppendChunk(*FChunks, std::make_unique<TChunkIDAT>(this));
  AppendChunk(*FChunks, std::make_unique<TChunkIEND>(this));

  if (usesPalette) {
    const int entries = 1 << headerChunk->Header().BitDepth;
    paletteChunk->FEntryCount = entries;
    LOGPALETTE logical;
    logical.palVersion = 0x300;
    logical.palNumEntries = static_cast<WORD>(entries);
    for (int i = 0; i < entries; ++i) {
      const RGBQUAD& colour = headerChunk->BitmapInfo().bmiColors[i];
      logical.palPalEntry[i] = PALETTEENTRY{colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0};
    }
    // The colour table already holds these colours.
    InstallPalette(CreatePalette(&logical), false);
  }
  if (transparencyChunk) transparencyChunk->SetKeyColor(key);
}

void TChunkIHDR::FillFromBitmap(HBITMAP bitmap, const BITMAP& description) {
  FHeader = TIHDRHeader{};
  FHeader.Width = static_cast<uint32_t>(description.bmWidth);
  FHeader.Height = static_cast<uint32_t>(std::abs(description.bmHeight));
  if (description.bmBitsPixel < 16) {
    FHeader.ColorType = ctPalette;
    FHeader.BitDepth = static_cast<uint8_t>(description.bmBitsPixel);
  } else {
    FHeader.ColorType = ctRgb;
    FHeader.BitDepth = 8;
  }
  PrepareImageBuffer();
  // The platform converts the pixels into the buffer's format, bottom-up,
  // and for palette formats writes the bitmap's colours into the table.
  TOwnedDC dc(CreateCompatibleDC(HDC{}));
  if (!HasBuffer() || GetDIBits(dc.Get(), bitmap, 0, FHeader.Height, FPixels, &FBitmapInfo, DIB_RGB_COLORS) == 0)
    throw EInvalidGraphic(RtlText::SInvalidBitmap);
}

void TPNGObject::CopyFromPNG(const TPNGObject& source) {
  if (&source == this) return;
  FInterlaceMethod = source.FInterlaceMethod;
  SetMaxIdatSize(source.FMaxIdatSize);
  FCompressionLevel = source.FCompressionLevel;
  FFilters = source.FFilters;
  ClearChunks();
  // Each chunk is in the list before it copies, so that a failing copy
  // leaves a list that the next clear can free.
  for (uint32_t i = 0; i < source.FChunks->SlotCount(); ++i) {
    const TChunk* original = source.FChunks->ChunkAt(i);
    std::unique_ptr<TChunk> chunk = NewChunkOfClass(this, original->ClassType());
    TChunk* copy = chunk.get();
    AppendChunk(*FChunks, std::move(chunk));
    copy->CopyFrom(*original);
  }
}

// ---- Row addresses

uint8_t* TPNGObject::PixelRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  return header.Pixels() + int64_t{header.RowBytes()} * (int64_t{header.Header().Height} - 1 - y);
}

uint8_t* TPNGObject::AlphaRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  if (!HasAlphaSample(header.Header().ColorType)) return nullptr;
  return header.AlphaPlane() + int64_t{header.Header().Width} * y;
}

uint8_t* TPNGObject::LowByteRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  if (header.Header().BitDepth != 16) return nullptr;
  return header.LowBytes() + int64_t{header.RowBytes()} * (int64_t{header.Header().Height} - 1 - y);
}

// ---- Transparency

TPNGTransparency TPNGObject::TransparencyKind() const {
  const TChunkIHDR& header = HeaderChunk();
  const TChunktRNS* trns = Chunks().FirstOfClass<TChunktRNS>();
  switch (header.Header().ColorType) {
    case ctGrey:
    case ctRgb:
      return trns ? TPNGTransparency::trBinary : TPNGTransparency::trNone;
    case ctPalette:
      if (!trns) return TPNGTransparency::trNone;
      return trns->FBinaryTransparency ? TPNGTransparency::trBinary : TPNGTransparency::trPartial;
    case ctGreyAlpha:
    case ctRgbAlpha:
      return TPNGTransparency::trPartial;
    default:
      return TPNGTransparency::trNone;
  }
}

TColor TPNGObject::KeyColor() const {
  const TChunktRNS* trns = Chunks().FirstOfClass<TChunktRNS>();
  return trns ? trns->KeyColor() : 0;
}

// ---- One pixel

TColor TPNGObject::GetPixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= ImageWidth() || y >= ImageHeight()) return 0;
  const TChunkIHDR& header = HeaderChunk();
  if (!header.HasBuffer()) return 0;
  const uint8_t* row = PixelRow(y);
  const int b = header.BitCount();
  switch (header.Header().ColorType) {
    case ctGrey:
    case ctPalette: {
      if (b != 1 && b != 4 && b != 8) return 0;
      const TCellPosition at = CellOf(x, b);
      const unsigned cell = (row[at.Byte] >> at.Shift) & ((1u << b) - 1);
      if (header.Header().ColorType == ctGrey) {
        const uint8_t g = FGammaTable[b == 1 ? cell * 255 : b == 4 ? cell * 17 : cell];
        return static_cast<TColor>(RGB(g, g, g));
      }
      // Without a palette chunk no index has an entry.
      const TChunkPLTE* palette = Chunks().FirstOfClass<TChunkPLTE>();
      if (!palette) RaisePngError<EPngError>(PngText::SNoSuchPaletteEntry);
      const uint32_t entry = palette->PaletteEntry(static_cast<int>(cell));
      return static_cast<TColor>(
          RGB(FGammaTable[(entry >> 16) & 0xFF], FGammaTable[(entry >> 8) & 0xFF], FGammaTable[entry & 0xFF]));
    }
    case ctGreyAlpha:
      if (b != 8) return 0;
      return static_cast<TColor>(RGB(row[x], row[x], row[x]));
    default:
      if (b != 24) return 0;
      return static_cast<TColor>(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
}

void TPNGObject::SetPixelColor(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= ImageWidth() || y >= ImageHeight()) return;
  const TChunkIHDR& header = HeaderChunk();
  if (!header.HasBuffer()) return;
  uint8_t* row = PixelRow(y);
  const int b = header.BitCount();
  const auto value = static_cast<uint32_t>(color);
  switch (header.Header().ColorType) {
    case ctGrey:
    case ctPalette: {
      if (b != 1 && b != 4 && b != 8) return;
      const UINT index = GetNearestPaletteIndex(CurrentPalette(), ColorToRGB(color));
      if (index == CLR_INVALID) return;
      const TCellPosition at = CellOf(x, b);
      const unsigned mask = ((1u << b) - 1) << at.Shift;
      row[at.Byte] = static_cast<uint8_t>((row[at.Byte] & ~mask) | ((index << at.Shift) & mask));
      return;
    }
    case ctGreyAlpha:
      if (b == 8) row[x] = static_cast<uint8_t>(value & 0xFF);
      return;
    default:
      if (b != 24) return;
      row[3 * x] = static_cast<uint8_t>(value >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value);
  }
}

// ---- Resizing

void TPNGObject::ResizeImage(int newWidth, int newHeight) {
  if (newWidth < 1 || newHeight < 1) RaisePngError<EPNGInvalidNewSize>(PngText::SInvalidNewSize);
  TChunkIHDR& header = HeaderChunk();
  const int bitCount = header.BitCount();
  const int oldWidth = static_cast<int>(header.Header().Width);
  // A header without a buffer has no rows to keep.
  const int oldHeight = header.HasBuffer() ? static_cast<int>(header.Header().Height) : 0;
  const int32_t oldRowBytes = header.RowBytes();
  const uint64_t newRowBytes = DibRowBytes(static_cast<uint64_t>(newWidth), static_cast<unsigned>(bitCount));
  CheckedSize({newRowBytes, static_cast<uint64_t>(newHeight)});
  if (newRowBytes > INT32_MAX) throw EOutOfMemory(RtlText::SOutOfMemory);

  // Everything new is made before anything old is let go, so a failure
  // leaves the image as it was.
  BITMAPINFO info = header.BitmapInfo();
  info.bmiHeader.biWidth = newWidth;
  info.bmiHeader.biHeight = newHeight;
  TOwnedDC dc(CreateCompatibleDC(header.DibDC()));
  void* bits = nullptr;
  TOwnedObject<HBITMAP> section(dc ? CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, 0, 0) : HBITMAP{});
  if (!section || !bits) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  auto* pixels = static_cast<uint8_t*>(bits);

  const uint8_t colorType = header.Header().ColorType;
  const bool hasAlpha = HasAlphaSample(colorType);
  const bool hasLowBytes = header.Header().BitDepth == 16;
  TZeroedBlock alpha, lowBytes;
  if (hasAlpha) {
    alpha = AllocateZeroed(CheckedSize({static_cast<uint64_t>(newWidth), static_cast<uint64_t>(newHeight)}));
    std::memset(alpha.get(), 255, static_cast<size_t>(newWidth) * newHeight);
  }
  if (hasLowBytes) lowBytes = AllocateZeroed(CheckedSize({newRowBytes, static_cast<uint64_t>(newHeight)}));

  const int keptRows = std::min(newHeight, oldHeight);
  const size_t keptBytes = std::min<size_t>(newRowBytes, static_cast<size_t>(oldRowBytes));
  const size_t keptAlpha = std::min(newWidth, oldWidth);
  for (int y = 0; y < keptRows; ++y) {
    const size_t newRow = newRowBytes * static_cast<size_t>(newHeight - 1 - y);
    std::memcpy(pixels + newRow, PixelRow(y), keptBytes);
    if (hasAlpha && header.AlphaPlane())
      std::memcpy(alpha.get() + static_cast<size_t>(y) * newWidth, AlphaRow(y), keptAlpha);
    if (hasLowBytes && header.LowBytes()) std::memcpy(lowBytes.get() + newRow, LowByteRow(y), keptBytes);
  }

  // The new section stays selected into the new context for its lifetime.
  SelectObject(dc.Get(), section.Get());
  header.AdoptBuffer({newWidth, newHeight, static_cast<int32_t>(newRowBytes), pixels, section.Release(), dc.Release(),
                      std::move(alpha), std::move(lowBytes)});
  FImageCanvas->SetHandle(header.DibDC());
}

// ---- Clipboard

void TPNGObject::WriteClipboardData(TClipboardFormat& format, THandle& data, HPALETTE& palette) {
  TBitmap bitmap;
  bitmap.SetWidth(ImageWidth());
  bitmap.SetHeight(ImageHeight());
  DrawOnCanvas(bitmap.Canvas(), RECT{0, 0, bitmap.Width(), bitmap.Height()});
  bitmap.WriteClipboardData(format, data, palette);
}

void TPNGObject::ReadClipboardData(TClipboardFormat format, THandle data, HPALETTE palette) {
  TBitmap bitmap;
  bitmap.ReadClipboardData(format, data, palette);
  BuildFromBitmapHandle(bitmap.ReadOnlyHandle(), false, 0);
}
