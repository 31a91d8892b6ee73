#include "png/chunks/ChunkIHDR.h"

#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIDAT.h"

namespace {

bool UsesColorTable(uint8_t colorType) {
  return colorType == ctGrey || colorType == ctPalette || colorType == ctGreyAlpha;
}

// Deflate expands no data by more than 1032 : 1 (a 258-byte match coded in
// two bits), so a stream shorter than this share of the image's data cannot
// hold the whole image.
constexpr uint64_t MaxInflateRatio = 1032;

// Bytes of the image data once inflated: every row (of every Adam7 pass)
// with its filter-type byte.
uint64_t InflatedImageBytes(const TIHDRHeader& h) {
  if (h.InterlaceMethod == 0) return uint64_t{h.Height} * (uint64_t(PngRowBytes(h.Width, h.ColorType, h.BitDepth)) + 1);
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const int32_t width = Adam7PassWidth(pass, static_cast<int32_t>(h.Width));
    if (width == 0 || h.Height <= uint32_t(Adam7RowStart[pass])) continue;
    const uint64_t rows = (h.Height - Adam7RowStart[pass] + Adam7RowStep[pass] - 1) / Adam7RowStep[pass];
    total += rows * (uint64_t(PngRowBytes(width, h.ColorType, h.BitDepth)) + 1);
  }
  return total;
}

// Refuses, before anything is allocated, an image that the rest of the
// stream cannot hold, then one of more pixels than any reader takes.
void CheckImageFits(const TIHDRHeader& h, TStream& stream) {
  if (uint64_t(stream.Remaining()) * MaxInflateRatio < InflatedImageBytes(h))
    RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
  CheckImagePixels(h.Width, h.Height);
}

}  // namespace

int32_t PngRowBytes(uint32_t width, uint8_t colorType, uint8_t bitDepth) {
  const uint64_t bits = uint64_t{width} * bitDepth;
  switch (colorType) {
    case ctGrey:
    case ctPalette:
      return static_cast<int32_t>((bits + 7) / 8);
    case ctRgb:
      return static_cast<int32_t>(bits * 3 / 8);
    case ctGreyAlpha:
      return static_cast<int32_t>(bits * 2 / 8);
    case ctRgbAlpha:
      return static_cast<int32_t>(bits * 4 / 8);
    default:
      return 0;
  }
}

uint32_t PngPixelStride(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case ctGrey:
      return bitDepth == 16 ? 2 : 1;
    case ctPalette:
      return 1;
    case ctRgb:
      return bitDepth * 3u / 8;
    case ctGreyAlpha:
      return bitDepth * 2u / 8;
    case ctRgbAlpha:
      return bitDepth * 4u / 8;
    default:
      return 0;
  }
}

int DibBitCountFor(uint8_t colorType, uint8_t bitDepth) {
  if (colorType == ctRgb || colorType == ctRgbAlpha) return 24;
  if (!UsesColorTable(colorType)) return 0;
  switch (bitDepth) {
    case 1:
      return 1;
    case 2:
    case 4:
      return 4;
    case 8:
    case 16:
      return 8;
    default:
      return 0;
  }
}

TChunkIHDR::TChunkIHDR(TPNGObject* owner) : TChunk(owner, StaticClass()) {
  std::memset(static_cast<void*>(&FBitmapInfo), 0, sizeof(FBitmapInfo));
}

TChunkIHDR::~TChunkIHDR() { ReleaseImageBuffer(); }

bool TChunkIHDR::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize < 13) RaisePngError<EPngInvalidIHDR>(PngText::SInvalidIHDR);
  const uint8_t* p = FPayload.get();
  FHeader.Width = LoadBigEndian32(p);
  FHeader.Height = LoadBigEndian32(p + 4);
  FHeader.BitDepth = p[8];
  FHeader.ColorType = p[9];
  FHeader.CompressionMethod = p[10];
  FHeader.FilterMethod = p[11];
  FHeader.InterlaceMethod = p[12];
  if (FHeader.Width > 65535 || FHeader.Height > 65535) RaisePngError<EPNGSizeExceeds>(PngText::SSizeExceeds);
  if (FHeader.CompressionMethod != 0) RaisePngError<EPNGUnknownCompression>(PngText::SUnknownCompression);
  if (FHeader.InterlaceMethod > imAdam7) RaisePngError<EPNGUnknownInterlace>(PngText::SUnknownInterlace);
  // A header whose layout has no pixel format, or an empty image, would
  // leave nothing to decode into: refused here rather than half-prepared.
  if (FHeader.Width == 0 || FHeader.Height == 0 || DibBitCountFor(FHeader.ColorType, FHeader.BitDepth) == 0)
    RaisePngError<EPngInvalidIHDR>(PngText::SInvalidIHDR);
  CheckImageFits(FHeader, stream);
  FPngObject->SetInterlaceMethod(FHeader.InterlaceMethod);
  PrepareImageBuffer();
  return true;
}

bool TChunkIHDR::WriteChunk(TStream& stream) {
  // The pixel rows of a 2-bit image hold 4-bit values, so it is written as
  // a 4-bit image, and stays one.
  if (FHeader.BitDepth == 2) FHeader.BitDepth = 4;
  SetPayloadSize(13);
  uint8_t* p = FPayload.get();
  StoreBigEndian32(p, FHeader.Width);
  StoreBigEndian32(p + 4, FHeader.Height);
  p[8] = FHeader.BitDepth;
  p[9] = FHeader.ColorType;
  p[10] = FHeader.CompressionMethod;
  p[11] = FHeader.FilterMethod;
  p[12] = FPngObject ? FPngObject->InterlaceMethod() : FHeader.InterlaceMethod;
  return WriteFrame(stream);
}

void TChunkIHDR::SetDibFormat(int bitCount, bool usesPalette) {
  FUsesPalette = usesPalette;
  BITMAPINFOHEADER& h = FBitmapInfo.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = 40;
  h.biWidth = static_cast<LONG>(FHeader.Width);
  h.biHeight = static_cast<LONG>(FHeader.Height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = BI_RGB;
}

void TChunkIHDR::PrepareImageBuffer() {
  std::memset(static_cast<void*>(&FBitmapInfo), 0, sizeof(FBitmapInfo));
  ReleaseImageBuffer();
  const int bitCount = DibBitCountFor(FHeader.ColorType, FHeader.BitDepth);
  if (bitCount != 0) SetDibFormat(bitCount, UsesColorTable(FHeader.ColorType));
  const uint64_t rowBytes = DibRowBytes(FHeader.Width, bitCount);
  FRowBytes = static_cast<int32_t>(rowBytes);
  const uint64_t pixelBytes = CheckedSize({rowBytes, FHeader.Height});
  if (HasAlphaSample(FHeader.ColorType)) FAlphaPlane = AllocateZeroed(CheckedSize({FHeader.Width, FHeader.Height}));
  if (FHeader.BitDepth == 16) FLowBytes = AllocateZeroed(pixelBytes);

  FDibDC = CreateCompatibleDC(HDC{});
  if (!FDibDC) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  if (FPngObject) FPngObject->ImageCanvas().SetHandle(FDibDC);
  if (FUsesPalette) {
    FPaletteHandle =
        FHeader.ColorType == ctPalette ? CreateHalftonePalette(FDibDC) : CreateGreyPalette(FHeader.BitDepth);
    if (!FPaletteHandle) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
    const UINT entries = 1u << bitCount;
    ResizePalette(FPaletteHandle, entries);
    FBitmapInfo.bmiHeader.biClrUsed = entries;
    SelectPalette(FDibDC, FPaletteHandle, FALSE);
    RealizePalette(FDibDC);
    CopyPaletteToColorTable(FPaletteHandle);
  }
  void* bits = nullptr;
  FDibHandle = CreateDIBSection(FDibDC, &FBitmapInfo, DIB_RGB_COLORS, &bits, 0, 0);
  if (!FDibHandle || !bits) RaisePngError<EPNGOutMemory>(PngText::SOutMemory);
  FPixels = static_cast<uint8_t*>(bits);
  SelectObject(FDibDC, FDibHandle);
  // A new section's memory is zero already (the decoder relies on that), so
  // it is not written again: untouched pages of a large image cost nothing.
  static_cast<void>(pixelBytes);
}

void TChunkIHDR::ReleaseImageBuffer() {
  if (FDibDC) {
    if (FPngObject && FPngObject->ImageCanvas().HandleAllocated() && FPngObject->ImageCanvas().Handle() == FDibDC)
      FPngObject->ImageCanvas().SetHandle(HDC{});
    DeleteDC(FDibDC);
  }
  if (FDibHandle) DeleteObject(FDibHandle);
  FAlphaPlane.reset();
  if (FPaletteHandle) DeleteObject(FPaletteHandle);
  FLowBytes.reset();
  FDibHandle = HBITMAP{};
  FDibDC = HDC{};
  FPixels = nullptr;
  FPaletteHandle = HPALETTE{};
}

HPALETTE TChunkIHDR::CreateGreyPalette(int bitDepth) const {
  const int levels = bitDepth == 16 ? 256 : 1 << bitDepth;
  const TGammaTable& gamma = FPngObject->GammaTable();
  LOGPALETTE logical;
  logical.palVersion = 0x300;
  logical.palNumEntries = static_cast<WORD>(levels);
  for (int i = 0; i < levels; ++i) {
    const uint8_t g = gamma[i * 255 / (levels - 1)];
    logical.palPalEntry[i] = PALETTEENTRY{g, g, g, 0};
  }
  return CreatePalette(&logical);
}

void TChunkIHDR::CopyPaletteToColorTable(HPALETTE palette) {
  PALETTEENTRY entries[256];
  const UINT count = GetPaletteEntries(palette, 0, 256, entries);
  FBitmapInfo.bmiHeader.biClrUsed = count;
  for (UINT i = 0; i < count && i < 256; ++i) {
    FBitmapInfo.bmiColors[i].rgbBlue = entries[i].peBlue;
    FBitmapInfo.bmiColors[i].rgbGreen = entries[i].peGreen;
    FBitmapInfo.bmiColors[i].rgbRed = entries[i].peRed;
  }
}

void TChunkIHDR::CopyPaletteEntries(HPALETTE source, HPALETTE target) {
  if (!source || !target) return;
  WORD count = 0;
  GetObjectA(source, sizeof(count), &count);
  if (count == 0) return;
  PALETTEENTRY entries[256];
  const UINT n = count > 256 ? 256 : count;
  ResizePalette(target, n);
  GetPaletteEntries(source, 0, n, entries);
  SetPaletteEntries(target, 0, n, entries);
}

void TChunkIHDR::CopyFrom(const TChunk& source) {
  const auto* other = dynamic_cast<const TChunkIHDR*>(&source);
  if (!other) RaisePngError<EPngError>(PngText::SChunksNotCompatible);
  FHeader = other->FHeader;
  PrepareImageBuffer();
  const uint64_t rows = FHeader.Height;
  if (FPixels && other->FPixels) std::memcpy(FPixels, other->FPixels, CheckedSize({uint64_t(FRowBytes), rows}));
  if (FAlphaPlane && other->FAlphaPlane)
    std::memcpy(FAlphaPlane.get(), other->FAlphaPlane.get(), CheckedSize({FHeader.Width, rows}));
  if (FLowBytes && other->FLowBytes)
    std::memcpy(FLowBytes.get(), other->FLowBytes.get(), CheckedSize({uint64_t(FRowBytes), rows}));
  std::memcpy(FBitmapInfo.bmiColors, other->FBitmapInfo.bmiColors, sizeof(FBitmapInfo.bmiColors));
  CopyPaletteEntries(other->FPaletteHandle, FPaletteHandle);
}

void TChunkIHDR::TakePalette(HPALETTE palette) {
  SelectPalette(FDibDC, palette, FALSE);
  RealizePalette(FDibDC);
  if (FPaletteHandle && !(FPaletteHandle == palette)) DeleteObject(FPaletteHandle);
  FPaletteHandle = palette;
}

// The old context goes first, so that its section is no longer selected
// when it is deleted.
void TChunkIHDR::AdoptBuffer(TImageBuffer&& buffer) {
  if (FDibDC) DeleteDC(FDibDC);
  if (FDibHandle) DeleteObject(FDibHandle);
  FBitmapInfo.bmiHeader.biWidth = buffer.Width;
  FBitmapInfo.bmiHeader.biHeight = buffer.Height;
  FRowBytes = buffer.RowBytes;
  FHeader.Width = static_cast<uint32_t>(buffer.Width);
  FHeader.Height = static_cast<uint32_t>(buffer.Height);
  FPixels = buffer.Pixels;
  FDibHandle = buffer.Section;
  FDibDC = buffer.Dc;
  if (buffer.AlphaPlane) FAlphaPlane = std::move(buffer.AlphaPlane);
  if (buffer.LowBytes) FLowBytes = std::move(buffer.LowBytes);
}

void TChunkIHDR::AddAlphaPlane() {
  FHeader.ColorType = ctRgbAlpha;
  FAlphaPlane = AllocateZeroed(CheckedSize({uint64_t{FHeader.Width}, uint64_t{FHeader.Height}}));
}
