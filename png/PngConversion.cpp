// Conversion from bitmaps, copies of PNG objects, pixel access and the
// clipboard. Placeholder until the conversion lands: only the plain
// row-address and transparency queries work.

#include "platform/base/Exceptions.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunktRNS.h"

void TPNGObject::CopyFrom(const TPersistent* source) {
  if (!source) {
    ClearChunks();
    return;
  }
  throw Exception("not built yet");
}

void TPNGObject::BuildFromBitmapHandle(HBITMAP, bool, TColor) { throw Exception("not built yet"); }

void TPNGObject::CopyFromPNG(const TPNGObject&) { throw Exception("not built yet"); }

void TChunkIHDR::FillFromBitmap(HBITMAP, const BITMAP&) { throw Exception("not built yet"); }

uint8_t* TPNGObject::PixelRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  return header.FPixels + int64_t{header.FRowBytes} * (int64_t{header.FHeader.Height} - 1 - y);
}

uint8_t* TPNGObject::AlphaRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  if (header.FHeader.ColorType != 4 && header.FHeader.ColorType != 6) return nullptr;
  return header.FAlphaPlane.get() + int64_t{header.FHeader.Width} * y;
}

uint8_t* TPNGObject::LowByteRow(int y) const {
  const TChunkIHDR& header = HeaderChunk();
  if (header.FHeader.BitDepth != 16) return nullptr;
  return header.FLowBytes.get() + int64_t{header.FRowBytes} * (int64_t{header.FHeader.Height} - 1 - y);
}

TPNGTransparency TPNGObject::TransparencyKind() const {
  const TChunkIHDR& header = HeaderChunk();
  const TChunktRNS* trns = Chunks().FirstOfClass<TChunktRNS>();
  switch (header.FHeader.ColorType) {
    case 0:
    case 2:
      return trns ? TPNGTransparency::trBinary : TPNGTransparency::trNone;
    case 3:
      if (!trns) return TPNGTransparency::trNone;
      return trns->FBinaryTransparency ? TPNGTransparency::trBinary : TPNGTransparency::trPartial;
    case 4:
    case 6:
      return TPNGTransparency::trPartial;
    default:
      return TPNGTransparency::trNone;
  }
}

TColor TPNGObject::KeyColor() const {
  const TChunktRNS* trns = Chunks().FirstOfClass<TChunktRNS>();
  return trns ? trns->KeyColor() : 0;
}

TColor TPNGObject::GetPixelColor(int, int) const { throw Exception("not built yet"); }

void TPNGObject::SetPixelColor(int, int, TColor) { throw Exception("not built yet"); }

void TPNGObject::ResizeImage(int, int) { throw Exception("not built yet"); }

void TPNGObject::ReadClipboardData(TClipboardFormat, THandle, HPALETTE) { throw Exception("not built yet"); }

void TPNGObject::WriteClipboardData(TClipboardFormat&, THandle&, HPALETTE&) { throw Exception("not built yet"); }
