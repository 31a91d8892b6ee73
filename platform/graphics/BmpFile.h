#pragma once
// BMP files and packed device-independent bitmaps (the clipboard's DIB
// format, the images inside icon files): reading every common variant into
// one of the bitmap's own row layouts, and writing a bitmap's rows.
//
// The data is untrusted: headers that run past the data raise EReadError
// "Stream read error", unsound headers EInvalidGraphic "Bitmap image is not
// valid", sizes beyond the machine EOutOfMemory; pixel data that ends early
// leaves the remaining pixels zero.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

class TBitmap;
class TStream;

// Parses the headers of a DIB held in memory and decodes its pixels.
class TDibReader {
 public:
  // data points at the info header. bitsOffset is where the pixel rows start,
  // counted from data, or 0 when they follow the colour table (a packed
  // DIB). rows overrides the header's row count when not 0 (icon images
  // declare twice their height: the colour rows, then the mask rows).
  TDibReader(const uint8_t* data, size_t size, size_t bitsOffset = 0, int rows = 0);

  // The layout the pixels decode into: bottom-up rows padded to 4 bytes;
  // 1, 4 or 8 bits with a colour table of 2^n entries (missing entries are
  // black), 16 bits 5-5-5 (BI_RGB) or 5-6-5 (BI_BITFIELDS), 24 or 32 bits.
  const BITMAPINFO& Target() const { return FTarget; }
  int Width() const { return FTarget.bmiHeader.biWidth; }
  int Height() const { return FTarget.bmiHeader.biHeight; }
  // Bytes of the decoded rows: DibRowBytes(width, bits) * height.
  uint64_t TargetBytes() const { return FTargetBytes; }

  // Decodes into zeroed memory of TargetBytes(); false when the data ended
  // before the image did (what it lacks stays zero).
  bool Decode(uint8_t* bits) const;

  // Where the source rows start, counted from data, and the size of one
  // uncompressed source row (icon readers find the mask rows after them).
  size_t BitsOffset() const { return FBitsOffset; }
  uint64_t SourceRowBytes() const { return DibRowBytes(static_cast<uint64_t>(Width()), FBitCount); }

 private:
  enum class TKind { Copy, Expand2, BitFields, Rle8, Rle4 };
  struct TMask {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;
  };

  void ReadHeader();
  void ReadMasks(size_t& tableOffset);
  void ReadColorTable(size_t tableOffset);
  void ChooseTarget();
  bool DecodeRows(uint8_t* bits) const;
  bool DecodeRle(uint8_t* bits) const;
  void ConvertRow(const uint8_t* src, size_t available, uint8_t* dest) const;

  const uint8_t* FData;
  size_t FSize;
  size_t FBitsOffset;
  int FRowsOverride;
  uint32_t FHeaderSize = 0;
  bool FCore = false;
  bool FOs2 = false;
  int64_t FWidth = 0;
  int64_t FHeight = 0;
  bool FTopDown = false;
  int FBitCount = 0;
  uint32_t FCompression = BI_RGB;
  uint32_t FColorsUsed = 0;
  TMask FMasks[4];
  TKind FKind = TKind::Copy;
  BITMAPINFO FTarget{};
  uint64_t FTargetBytes = 0;
};

// A BMP file (14-byte file header, then the DIB) from the stream's position
// to its end into the bitmap; nothing left in the stream empties the bitmap.
// False when the file ended before its image did.
bool ReadBmpFile(TBitmap& bitmap, TStream& stream);
// A packed DIB (info header, colour table or masks, rows) into the bitmap.
void ReadPackedDib(TBitmap& bitmap, const uint8_t* data, size_t size);

// Rows described by info (header, then the colour table for 1 to 8 bits or
// three masks for BI_BITFIELDS) as a BMP file, or as a packed DIB.
void WriteBmpFile(TStream& stream, const BITMAPINFO& info, const void* bits);
std::vector<uint8_t> MakePackedDib(const BITMAPINFO& info, const void* bits);

// The bitmap in its own pixel format; an empty bitmap writes nothing.
void WriteBmpFile(TStream& stream, const TBitmap& bitmap);
std::vector<uint8_t> MakePackedDib(const TBitmap& bitmap);
