#pragma once
// Internal to platform/gdi: the objects behind the handles, the handle table
// and the pixel access every drawing operation uses.
//
// Writing a new drawing primitive (lines, ellipses, text ...) in its own file:
//
//   TDcObject* dc = Gdi::Find<TDcObject>(hdc.Value);     // none: fail
//   TSurface* surface = dc ? Gdi::SelectedSurface(*dc) : nullptr;
//   if (!surface) return FALSE;                           // window contexts are read only
//   Gdi::FillSpan(*surface, y, x0, x1, color);           // clipped, right end excluded
//   Gdi::SetPixelColor(*surface, x, y, color);           // clipped
//
// The current brush, pen and font of a context are dc->Brush, dc->Pen and
// dc->Font (never none: a new context holds the stock objects); look them up
// with Find<TBrushObject> and so on. Colours are COLORREF values; the
// surface converts them into its own format (nearest colour-table entry for
// 1, 4 and 8 bits per pixel).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Memory.h"
#include "platform/gdi/Gdi.h"

namespace Gdi {

// ---- Pixel formats

// How the pixels of one surface are stored. Surfaces of 1, 4 and 8 bits per
// pixel always have a colour table (a monochrome bitmap has black, white);
// 16 and 32 bits per pixel always have their red, green and blue masks.
struct TPixelLayout {
  int BitsPerPixel = 32;
  std::array<DWORD, 3> Masks{0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
  std::vector<RGBQUAD> Colors;

  bool Indexed() const { return BitsPerPixel <= 8; }
  // One bit per pixel with the table black, white: transfers to and from it
  // follow the monochrome rules (background and text colours).
  bool Monochrome() const;
  friend bool operator==(const TPixelLayout& a, const TPixelLayout& b);
};

// The layer's own fixed 256-colour halftone palette (its first 16 entries
// are the standard 16-colour table, entries 0 and 1 black and white) and the
// 20-colour default palette of a new context.
const std::vector<PALETTEENTRY>& HalftoneEntries();
const std::vector<PALETTEENTRY>& DefaultPaletteEntries();
std::vector<RGBQUAD> ColorTableOf(const std::vector<PALETTEENTRY>& entries, size_t count);

TPixelLayout MonochromeLayout();
// 1, 4 and 8 bits: the standard table of that size; 16: 5-5-5; 24; 32: 8-8-8.
TPixelLayout StandardLayout(int bitsPerPixel);
bool ValidBitsPerPixel(int bitsPerPixel);
// Masks that a surface of this depth can hold: non-zero, contiguous, within
// the pixel, not overlapping.
bool ValidMasks(const std::array<DWORD, 3>& masks, int bitsPerPixel);

// Colours inside the layer are 0x00RRGGBB, so that in memory (little-endian)
// they read blue, green, red, 0 like a 32-bit pixel.
constexpr uint32_t PixelColor(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
constexpr COLORREF ColorOfPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
constexpr uint32_t PixelColor(RGBQUAD q) { return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue; }

// Index of the entry nearest to the colour by squared RGB distance, the
// first one on ties; 0 for an empty table.
int NearestIndex(const std::vector<RGBQUAD>& table, uint32_t color);

// ---- Surfaces

// A block of pixel rows, owned elsewhere (a bitmap, a caller's DIB bits or
// a transfer's scratch buffer). Row y counts from the top of the image. It
// is a view: a const surface still gives writable rows.
struct TSurface {
  int Width = 0;
  int Height = 0;
  bool TopDown = true;
  size_t Stride = 0;  // bytes from one row in memory to the next, a multiple of 4
  uint8_t* Bits = nullptr;
  TPixelLayout Layout;

  uint8_t* Row(int y) const { return Bits + Stride * static_cast<size_t>(TopDown ? y : Height - 1 - y); }
};

// Reads pixels of one row: as colours, or as the raw stored values
// (colour-table indices, packed 16/24/32-bit values).
class TRowReader {
 public:
  explicit TRowReader(const TPixelLayout& layout);
  void ReadColors(const uint8_t* row, int64_t x, int count, uint32_t* colors) const;
  void ReadValues(const uint8_t* row, int64_t x, int count, uint32_t* values) const;
  uint32_t ColorOfValue(uint32_t value) const;

 private:
  int FBitsPerPixel;
  bool FStandard32 = false;
  std::array<int, 3> FShift{}, FWidth{};
  std::array<uint32_t, 256> FColors;
};

// Writes pixels of one row, mapping colours to the surface's format.
class TRowWriter {
 public:
  explicit TRowWriter(const TPixelLayout& layout);
  void WriteColors(uint8_t* row, int64_t x, int count, const uint32_t* colors);
  void WriteValues(uint8_t* row, int64_t x, int count, const uint32_t* values) const;
  // The stored value nearest to a colour.
  uint32_t ValueOf(uint32_t color);

 private:
  int FBitsPerPixel;
  bool FStandard32 = false;
  std::array<int, 3> FShift{}, FWidth{};
  std::vector<RGBQUAD> FTable;
  // Recent colour-to-index results of a colour table.
  struct TCacheEntry {
    uint32_t Color = 0xFFFFFFFF;
    uint32_t Value = 0;
  };
  std::array<TCacheEntry, 1024> FCache{};
};

// The stored value nearest to a colour in the layout.
uint32_t StoredValueOf(const TPixelLayout& layout, COLORREF color);
// Fills columns x0 .. x1 - 1 of row y with a colour, clipped to the surface.
void FillSpan(TSurface& surface, int y, int x0, int x1, COLORREF color);
// Fills rows y0 .. y1 - 1 of those columns, clipped, at memory speed.
void FillRows(TSurface& surface, int y0, int y1, int x0, int x1, COLORREF color);
void SetPixelColor(TSurface& surface, int x, int y, COLORREF color);
// CLR_INVALID outside the surface.
COLORREF GetPixelColor(const TSurface& surface, int x, int y);

// ---- Objects

struct TGdiObject {
  explicit TGdiObject(TGdiKind kind) : Kind(kind) {}
  virtual ~TGdiObject() = default;
  const TGdiKind Kind;
  bool Stock = false;
  int SelectCount = 0;  // contexts holding it; a selected object cannot be deleted
};

template <TGdiKind K>
struct TGdiObjectOf : TGdiObject {
  static constexpr TGdiKind KindOf = K;
  TGdiObjectOf() : TGdiObject(K) {}
};

struct TBitmapObject : TGdiObjectOf<TGdiKind::Bitmap> {
  TSurface Surface;
  TPixelBlock Storage;
  // Made by CreateDIBSection (or compatible with one): its pixel memory is
  // addressable and GetObjectA describes it as a section.
  bool IsSection = false;
  BITMAPINFOHEADER SectionHeader;
  uint32_t SelectedInto = 0;  // the context holding it (a bitmap sits in one at most)
};

struct TPaletteObject : TGdiObjectOf<TGdiKind::Palette> {
  std::vector<PALETTEENTRY> Entries;
};

struct TBrushObject : TGdiObjectOf<TGdiKind::Brush> {
  COLORREF Color = RGB(255, 255, 255);
  bool Hollow = false;  // NULL_BRUSH: paints nothing
};

struct TPenObject : TGdiObjectOf<TGdiKind::Pen> {
  int Style = 0;  // 0 solid, 5 null
  int Width = 1;
  COLORREF Color = RGB(0, 0, 0);
};

struct TFontObject : TGdiObjectOf<TGdiKind::Font> {
  LONG Height = 16;
  LONG Weight = 400;
  bool Italic = false;
  std::string FaceName = "System";
};

struct TDcObject : TGdiObjectOf<TGdiKind::DC> {
  HBITMAP Bitmap;
  HPALETTE Palette;
  HBRUSH Brush;
  HPEN Pen;
  HFONT Font;
  COLORREF BkColor = RGB(255, 255, 255);
  COLORREF TextColor = RGB(0, 0, 0);
  int StretchMode = BLACKONWHITE;
  // A window context: pixels live elsewhere and are only read.
  std::unique_ptr<TDeviceSurface> Device;
};

// ---- Handle table

// Handle values: slot index + 1 in the low 20 bits, the slot's generation in
// the high 12 bits, so a stale handle does not reach the slot's next object.
class THandleTable {
 public:
  THandleTable();
  // None when the table is full.
  uint32_t Add(std::unique_ptr<TGdiObject> object);
  TGdiObject* Find(uint32_t value) const;
  // Destroys the object; false when the handle is not live.
  bool Remove(uint32_t value);
  int LiveCount() const {
    std::lock_guard lock(FLock);
    return FLiveCount;
  }

 private:
  // Worker threads (the clipboard's encoders) make and use objects of
  // their own while the interface thread uses others.
  mutable std::mutex FLock;
  struct TSlot {
    std::unique_ptr<TGdiObject> Object;
    uint32_t Generation = 1;
  };
  std::vector<TSlot> FSlots;
  std::vector<uint32_t> FFree;
  int FLiveCount = 0;
};

THandleTable& Handles();

template <class T>
T* Find(uint32_t value) {
  TGdiObject* object = Handles().Find(value);
  return object && object->Kind == T::KindOf ? static_cast<T*>(object) : nullptr;
}

// Adds a new object; none (0) when the table is full.
template <class T>
uint32_t AddObject(std::unique_ptr<T> object) {
  return Handles().Add(std::move(object));
}

// The stock object of GetStockObject's numbering, or the default bitmap of a
// new memory context.
uint32_t StockHandle(int object);
uint32_t StockBitmapHandle();
void CreateStockObjects(THandleTable& table);

// ---- Context helpers

// The pixels a context draws into: its selected bitmap's surface (the 1x1
// monochrome stock bitmap of a new context), none for a window context.
TSurface* SelectedSurface(TDcObject& dc);
// The colour table of a DIB given with DIB_PAL_COLORS: indices into the
// context's selected palette (the default palette for none).
const TPaletteObject& PaletteOf(HDC dc);

// ---- Device-independent bitmap descriptions

struct TDibDescription {
  int Width = 0;
  int Height = 0;  // always positive
  bool TopDown = false;
  size_t Stride = 0;
  uint64_t ImageBytes = 0;
  TPixelLayout Layout;
};

// Checks a header and its colour table or masks; false for anything this
// layer cannot hold (compression other than BI_RGB and BI_BITFIELDS, zero or
// negative width, zero height, bad depth, planes other than 1, zero masks,
// an image larger than physical memory).
bool DescribeDib(const BITMAPINFO* info, UINT usage, HDC dc, TDibDescription& out);

// A bitmap object holding zeroed pixels of the layout, in the prepared
// memory when it is large enough; none when the size cannot be allocated.
// Rows are 4-byte aligned.
std::unique_ptr<TBitmapObject> NewBitmap(int width, int height, bool topDown, TPixelLayout layout,
                                         TPreparedPixels prepared = {});

// ---- Transfers

struct TTransferRect {
  int64_t X = 0, Y = 0, Width = 0, Height = 0;  // negative extents mirror
};

struct TTransferEnd {
  const TSurface* Surface = nullptr;
  COLORREF BkColor = RGB(255, 255, 255);
  COLORREF TextColor = RGB(0, 0, 0);
  COLORREF BrushColor = RGB(0, 0, 0);
};

// Context transfers (BitBlt, StretchBlt) apply the monochrome rules;
// device-independent transfers (GetDIBits, SetDIBits, StretchDIBits) map
// every pixel by its colour.
enum class TTransferRules { Context, Colors };

// Copies and combines the source rectangle into the destination rectangle
// with a ternary raster operation; source may be none for operations that do
// not read it. False when scratch memory is lacking.
bool Transfer(const TTransferEnd& dest, const TTransferEnd& source, TTransferRect destRect, TTransferRect sourceRect,
              DWORD rop, TTransferRules rules);

}  // namespace Gdi
