#pragma once
// The PNG graphic: one image as an ordered list of chunk objects, whose
// header chunk owns the decoded pixel buffer (chunks/ChunkIHDR.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "png/PngFormat.h"
#include "png/PngList.h"
#include "png/WholeInflate.h"

class TChunkIHDR;
class TPNGRowSink;

enum class TPNGTransparency { trNone, trBinary, trPartial };

// PNG standard, 9.2: filter types; a filter set has bit n for type n.
enum class TFilter : uint8_t { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
using TFilterSet = uint8_t;
inline constexpr TFilterSet FilterBit(TFilter f) { return static_cast<TFilterSet>(1u << static_cast<unsigned>(f)); }

struct TRowGeometry {
  int32_t RowBytes = 0;     // PNG row of the whole width, filter byte excluded
  uint32_t PixelBytes = 0;  // distance of the Sub, Average and Paeth filters
};

using TGammaTable = std::array<uint8_t, 256>;

// Pieces of 256 KiB keep the stream within a few hundredths of a percent
// of one stream's size (each costs a flush and fresh code tables); images
// below 1 MiB of data are written as one stream, byte for byte as other
// encoders write them.
inline constexpr uint32_t DefaultDeflatePieceBytes = 256 << 10;
inline constexpr uint64_t DefaultDeflatePiecesFrom = 1 << 20;

class TPNGObject : public TGraphic {
  OSTRANE_CLASS(TPNGObject, TGraphic)
 public:
  TPNGObject();
  ~TPNGObject() override;

  // ---- Graphic operations, in the framework's slot order.
  // Into another PNG object (a full copy) or a bitmap (drawn in).
  void CopyInto(TPersistent& dest) const override;
  // From none (cleared), a PNG object or a bitmap.
  void CopyFrom(const TPersistent* source) override;
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override;
  bool IsEmpty() const override;
  int ImageHeight() const override;
  // The header's palette; EPNGHeaderNotPresent without a header.
  HPALETTE CurrentPalette() const override;
  bool IsTransparent() const override;
  // An image without transparency whose pixels are there.
  bool CoversItsRectangle() const override;
  int ImageWidth() const override;
  void SetImageHeight(int height) override;
  // InstallPalette with the colour table refreshed.
  void AdoptPalette(HPALETTE palette) override;
  void SetImageWidth(int width) override;
  // Loads the file; a failed load leaves the chunks read until then.
  void ReadFromStream(TStream& stream) override;
  // Non-interlaced images are drawn a band of rows at a time while they
  // decode; the image then holds its chunks, not its pixels.
  bool LoadFromFileOnto(const std::string& fileName, TBitmap& bitmap) override;
  // The signature, then every chunk's WriteChunk in list order.
  void WriteToStream(TStream& stream) override;
  void ReadClipboardData(TClipboardFormat format, THandle data, HPALETTE palette) override;
  void WriteClipboardData(TClipboardFormat& format, THandle& data, HPALETTE& palette) override;
  // Added after the framework's operations.
  virtual TColor GetPixelColor(int x, int y) const;
  virtual void SetPixelColor(int x, int y, TColor color);

  // ---- Chunks.
  // Identity gamma tables, every chunk freed, the list emptied.
  void ClearChunks();
  // The first chunk when it is a header; EPNGHeaderNotPresent otherwise.
  TChunkIHDR& HeaderChunk() const;
  bool HasHeader() const;
  TPNGList& Chunks() { return *FChunks; }
  const TPNGList& Chunks() const { return *FChunks; }
  // PNG row size of the whole width and pixel stride; both 0 without header.
  TRowGeometry RowGeometry() const;
  // Makes palette the image palette of a palette layout (the header chunk
  // then owns it); does nothing, leaving the handle with the caller, for
  // layouts without a colour table.
  void InstallPalette(HPALETTE palette, bool refreshColorTable);

  // ---- Conversion from bitmaps and copies.
  void BuildFromBitmapHandle(HBITMAP handle, bool useKey, TColor key);
  void CopyFromPNG(const TPNGObject& source);
  void ResetGammaTables();

  // ---- Pixel access (y: 0 = top row; the caller keeps y in range).
  uint8_t* PixelRow(int y) const;
  uint8_t* AlphaRow(int y) const;    // none without an alpha plane
  uint8_t* LowByteRow(int y) const;  // none without a low-byte plane
  TPNGTransparency TransparencyKind() const;
  // The colour the transparency chunk marks, 0 without one.
  TColor KeyColor() const;
  // EPNGInvalidNewSize below 1 x 1; keeps the top-left part.
  void ResizeImage(int newWidth, int newHeight);

  // ---- Drawing helpers.
  void DrawWithTransparentColor(HDC dc, const uint8_t* pixels, const BITMAPINFO& info, COLORREF transparent,
                                const RECT& rect);
  void DrawWithAlpha(HDC dc, const RECT& rect);
  TPixelFormat BitmapFormatFor() const;
  void CopyIntoIndexed(TBitmap& bitmap, TPixelFormat format) const;

  // ---- Settings.
  TFilterSet Filters() const { return FFilters; }
  void SetFilters(TFilterSet filters) { FFilters = filters & 0x1F; }
  uint8_t CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(uint8_t level) { FCompressionLevel = level; }
  int32_t MaxIdatSize() const { return FMaxIdatSize; }
  // Values below 65535 become 65535.
  void SetMaxIdatSize(int32_t value) { FMaxIdatSize = value >= 65535 ? value : 65535; }
  uint8_t InterlaceMethod() const { return FInterlaceMethod; }
  void SetInterlaceMethod(uint8_t method) { FInterlaceMethod = method; }
  // Image data that inflates to at most this many bytes is inflated whole
  // (WholeInflate.h), larger data as a stream; 0 streams every image.
  uint64_t WholeInflateLimit() const { return FWholeInflateLimit; }
  void SetWholeInflateLimit(uint64_t bytes) { FWholeInflateLimit = bytes; }
  // Image data of at least DeflatePiecesFrom bytes (filtered, before
  // deflate) is deflated in pieces of DeflatePieceBytes on every core;
  // smaller data, or any with a piece size of 0, as one stream.
  uint32_t DeflatePieceBytes() const { return FDeflatePieceBytes; }
  void SetDeflatePieceBytes(uint32_t bytes) { FDeflatePieceBytes = bytes; }
  uint64_t DeflatePiecesFrom() const { return FDeflatePiecesFrom; }
  void SetDeflatePiecesFrom(uint64_t bytes) { FDeflatePiecesFrom = bytes; }

  TGammaTable& GammaTable() { return FGammaTable; }
  const TGammaTable& GammaTable() const { return FGammaTable; }
  TGammaTable& InverseGammaTable() { return FInverseGammaTable; }
  const TGammaTable& InverseGammaTable() const { return FInverseGammaTable; }
  TCanvas& ImageCanvas() { return *FImageCanvas; }
  // Where the loads that follow store their rows; none: the pixel buffer.
  TPNGRowSink* RowSink() const { return FRowSink; }
  void SetRowSink(TPNGRowSink* sink) { FRowSink = sink; }

 private:
  void ReadChunks(TStream& stream);

  TGammaTable FInverseGammaTable{};
  std::unique_ptr<TCanvas> FImageCanvas;
  TFilterSet FFilters = FilterBit(TFilter::pfSub);
  uint8_t FCompressionLevel = 7;
  int32_t FMaxIdatSize = 65535;
  uint8_t FInterlaceMethod = 0;
  uint64_t FWholeInflateLimit = DefaultWholeInflateLimit;
  uint32_t FDeflatePieceBytes = DefaultDeflatePieceBytes;
  uint64_t FDeflatePiecesFrom = DefaultDeflatePiecesFrom;
  TPNGRowSink* FRowSink = nullptr;
  std::unique_ptr<TPNGList> FChunks;
  TGammaTable FGammaTable{};
};
