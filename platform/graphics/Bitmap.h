#pragma once
// The bitmap graphic: a device-independent section of one pixel format
// (bottom-up rows, as the platform keeps them), with its canvas, palette and
// BMP file reading and writing. A bitmap copied from another shares its
// section until one of the two writes to it: every writing operation gives
// the bitmap a section of its own first, the ReadOnly accessors and drawing
// from the bitmap do not.

#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode { tmAuto, tmFixed };
enum class TBitmapHandleType { bmDIB, bmDDB };

class TBitmap : public TGraphic {
  OSTRANE_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;

  // Graphic operations.
  // A bitmap (whose image is then shared, or copied when either canvas is
  // locked), none (empties) or another graphic drawn in.
  void CopyFrom(const TPersistent* source) override;
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override;
  bool IsEmpty() const override;
  bool CoversItsRectangle() const override { return !IsEmpty() && !Transparent(); }
  int ImageHeight() const override;
  int ImageWidth() const override;
  HPALETTE CurrentPalette() const override;
  void SetImageHeight(int height) override;
  void SetImageWidth(int width) override;
  void AdoptPalette(HPALETTE palette) override;
  // BMP file data; a stream with nothing left yields an empty bitmap.
  void ReadFromStream(TStream& stream) override;
  // The last BMP read ended before its image did (the rest is black).
  bool Incomplete() const override { return FIncomplete; }
  void WriteToStream(TStream& stream) override;
  void ReadClipboardData(TClipboardFormat format, THandle data, HPALETTE palette) override;
  void WriteClipboardData(TClipboardFormat& format, THandle& data, HPALETTE& palette) override;

  // Takes the source's image, as CopyFrom would copy it, and leaves the
  // source empty: for a bitmap that is released right after.
  void MoveFrom(TBitmap& source);

  // Sizes an empty bitmap for an image that is drawn over all of it: the
  // rows start zeroed instead of white. A bitmap holding an image is sized
  // as SetSize does.
  void SetSizeForDrawing(int width, int height);

  // Sizes at once; a new area is filled white, the kept area keeps its pixels.
  void SetSize(int width, int height);
  // Replaces the image by one of the size whose rows start zeroed, for an
  // image drawn over all of it: what the bitmap held is dropped, not kept,
  // also at the size it has. Nothing (empty) for a size of none.
  void NewImageForDrawing(int width, int height);

  TCanvas& Canvas();
  // The bitmap's handle, created when first asked for a non-empty bitmap;
  // none for an empty one.
  HBITMAP Handle();
  // The same handle for reading the image only (GetObject, GetDIBits),
  // possibly shared with other bitmaps; valid until the bitmap changes.
  HBITMAP ReadOnlyHandle() const;
  // Takes ownership of the handle (none empties the bitmap): the bitmap
  // copies its pixels into a section of its own and deletes the handle.
  void SetHandle(HBITMAP bitmap);
  bool HandleAllocated() const;
  TBitmapHandleType HandleType() const { return TBitmapHandleType::bmDIB; }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels to the new format (through the halftone palette
  // for 1, 4 and 8 bits).
  void SetPixelFormat(TPixelFormat format);
  bool Monochrome() const { return FPixelFormat == TPixelFormat::pf1bit; }
  // Bits per pixel of the stored section (pfDevice is 32).
  int BitsPerPixel() const;

  // Row y (0 = top) of the section, valid until the bitmap changes or is
  // copied. EInvalidGraphicOperation when y is outside the image.
  void* ScanLine(int y);
  // Row y for reading only, valid until the bitmap changes.
  const void* ReadOnlyScanLine(int y) const;
  int RowBytes() const;

  // The description of the rows: header (positive height: bottom-up),
  // colour table for 1 to 8 bits, masks for 5-6-5; sizes 0 while empty.
  const BITMAPINFO& DibInfo() const;
  // The rows, bottom row first, for writing; none while empty.
  uint8_t* DibBits();
  // The rows for reading only.
  const uint8_t* ReadOnlyBits() const;
  // Replaces the image by a zeroed one laid out as info (bottom-up; 1, 4 or
  // 8 bits with a colour table, 16 bits 5-5-5 BI_RGB or 5-6-5 BI_BITFIELDS,
  // 24 or 32 bits) and returns its rows; the pixel format follows info.
  uint8_t* NewImage(const BITMAPINFO& info);
  // The colour of pixel (x, y), 0 = top, as RGB; black outside the image.
  COLORREF PixelColor(int x, int y) const;

  // Transparency: the colour of the bottom-left pixel in tmAuto, or the
  // colour set with SetTransparentColor (which switches to tmFixed).
  TColor TransparentColor();
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }

  void Dormant() {}
  void FreeImage() {}

  // Both bitmaps hold the same section (neither has written since one
  // copied the other).
  bool SharesImageWith(const TBitmap& other) const;
  // A bitmap sharing its image starts copying it into one of its own on a
  // thread of its own, so that its next write finds the copy made instead
  // of making it then. Nothing for a bitmap holding its image alone.
  void PrepareToWriteSoon();
  // The bitmap is about to get a new image of at most width x height (or
  // of the largest it has held, when that is larger): memory for it is made
  // resident on a thread of its own, and the next sizing that makes a new
  // image of at most that takes it instead of fresh pages, which fault on
  // the writing thread. Nothing while memory is being reserved already.
  void ReserveSoon(int width, int height);

 private:
  // A section of its own before the bitmap writes.
  void PrepareToWrite();
  void DrawFrom(HDC source, HDC dest, const RECT& rect);

  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
  TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
  TColor FTransparentColor = clDefault;
  bool FIncomplete = false;
};
