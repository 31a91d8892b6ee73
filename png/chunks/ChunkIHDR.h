#pragma once
// The header chunk and the owner of the decoded image.
//
// Pixel buffer layout (every part of the codec relies on it):
// - FPixels: the pixel memory of a bottom-up device-independent bitmap
//   section, FRowBytes bytes per row (rows padded to 32 bits); image row y
//   (0 = top) starts at FPixels + FRowBytes * (height - 1 - y). Cells below
//   8 bits are packed from the most significant bit; 24-bit cells are blue,
//   green, red.
// - Bits per pixel: grey (0), palette (3) and grey with alpha (4) use a
//   colour table: depth 1, 4, 8 give themselves, 2 gives 4 (the cell holds a
//   4-bit value), 16 gives 8 (the high byte). RGB (2) and RGB with alpha (6)
//   always use 24 bits (16-bit samples keep their high byte).
// - FAlphaPlane (colour types 4 and 6): width * height bytes, rows top-down
//   without padding; row y starts at FAlphaPlane + width * y; 16-bit alpha
//   keeps its high byte.
// - FLowBytes (bit depth 16): the pixel rows' exact layout (bottom-up,
//   FRowBytes per row); the low byte of a sample sits at the offset its high
//   byte has in the pixel rows. Alpha low bytes are not kept.
// - FBitmapInfo: the 40-byte header plus 256 colour-table entries; drawing
//   passes it with FPixels to StretchDIBits, so this table (not the
//   section's own copy) decides the colours shown. For palette layouts
//   biClrUsed is the number of entries in use and FPaletteHandle holds the
//   same entries.

#include <cstdint>

#include "platform/base/Memory.h"
#include "platform/gdi/Gdi.h"
#include "png/PngFormat.h"
#include "png/chunks/Chunk.h"

// The header record as it stands in the chunk, in machine order.
struct TIHDRHeader {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;
};

// Bytes of one PNG row of width pixels without its filter-type byte
// (0 for colour types without samples).
int32_t PngRowBytes(uint32_t width, uint8_t colorType, uint8_t bitDepth);
// Bytes per complete pixel, the distance of the Sub, Average and Paeth
// filters (PNG standard, 9.2); may be 0 for combinations the standard forbids.
uint32_t PngPixelStride(uint8_t colorType, uint8_t bitDepth);
// Bits per pixel of the pixel rows for a colour type and bit depth; 0 where
// the layout has none.
int DibBitCountFor(uint8_t colorType, uint8_t bitDepth);

// A pixel buffer of a new size, made beside the current one.
struct TImageBuffer {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RowBytes = 0;
  uint8_t* Pixels = nullptr;  // owned by the section
  HBITMAP Section;
  HDC Dc;                   // the section is selected into it
  TZeroedBlock AlphaPlane;  // none: the old plane stays
  TZeroedBlock LowBytes;    // none: the old low bytes stay
};

class TChunkIHDR : public TChunk {
  OSTRANE_CLASS(TChunkIHDR, TChunk)
 public:
  explicit TChunkIHDR(TPNGObject* owner);
  ~TChunkIHDR() override;

  void CopyFrom(const TChunk& source) override;
  bool ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) override;
  bool WriteChunk(TStream& stream) override;

  // Discards any previous buffer and builds a new, zeroed one from FHeader.
  void PrepareImageBuffer();
  // Releases context, section, palette and planes; all handles become none.
  void ReleaseImageBuffer();
  // Sets FUsesPalette and fills the bitmap-info header for the bit count.
  void SetDibFormat(int bitCount, bool usesPalette);
  // The grey ramp of 2^depth entries (256 for depth 16) through the owner's
  // gamma table, as a new palette.
  HPALETTE CreateGreyPalette(int bitDepth) const;
  // Up to 256 entries of the palette into the colour table; biClrUsed
  // becomes the number read.
  void CopyPaletteToColorTable(HPALETTE palette);
  // Resizes target to source's entry count and copies all entries.
  static void CopyPaletteEntries(HPALETTE source, HPALETTE target);
  // Header from the bitmap description, fresh buffer, pixels through
  // GetDIBits (conversion from bitmaps).
  void FillFromBitmap(HBITMAP bitmap, const BITMAP& description);

  // Selects the palette into the buffer's context and takes it over; the one
  // it replaces is deleted.
  void TakePalette(HPALETTE palette);
  // Replaces the buffer with one of another size, made whole beforehand.
  void AdoptBuffer(TImageBuffer&& buffer);
  // RGB rows with an alpha plane beside them (zeroed): colour type 6.
  void AddAlphaPlane();
  // The header record itself, for images built in memory; the buffer is
  // prepared from it afterwards.
  void SetHeader(const TIHDRHeader& header) { FHeader = header; }
  void SetBitDepth(uint8_t bitDepth) { FHeader.BitDepth = bitDepth; }
  void SetColorTableEntry(int index, RGBQUAD colour) { FBitmapInfo.bmiColors[index] = colour; }

  int BitCount() const { return FBitmapInfo.bmiHeader.biBitCount; }
  bool HasBuffer() const { return FPixels != nullptr; }
  const TIHDRHeader& Header() const { return FHeader; }
  // The pixel rows, laid out as described at the top of this file.
  uint8_t* Pixels() const { return FPixels; }
  int32_t RowBytes() const { return FRowBytes; }
  const BITMAPINFO& BitmapInfo() const { return FBitmapInfo; }
  uint8_t* AlphaPlane() const { return FAlphaPlane.get(); }
  uint8_t* LowBytes() const { return FLowBytes.get(); }
  bool UsesPalette() const { return FUsesPalette; }
  HDC DibDC() const { return FDibDC; }
  HPALETTE PaletteHandle() const { return FPaletteHandle; }

 private:
  HBITMAP FDibHandle;
  HDC FDibDC;
  HPALETTE FPaletteHandle;
  bool FUsesPalette = false;
  BITMAPINFO FBitmapInfo{};
  TZeroedBlock FLowBytes;
  uint8_t* FPixels = nullptr;  // owned by the section
  TZeroedBlock FAlphaPlane;
  TIHDRHeader FHeader;
  int32_t FRowBytes = 0;
};
