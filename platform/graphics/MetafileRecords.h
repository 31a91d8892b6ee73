#pragma once
// Internal to the metafile player: the record kinds it knows, their fixed
// layouts, and the bounds-checked reader that fills them. Every layout
// member is a whole number of the format's words (32 bits in enhanced
// metafiles, 16 in WMF), so a layout is read word by word in the file's
// little-endian order, and words past the end of the data read as 0.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace MetafilePlayer {

// ---- Record kinds

// Enhanced metafile record types.
enum class TEmr : uint32_t {
  Header = 1,
  PolyBezier = 2,
  Polygon = 3,
  Polyline = 4,
  PolyBezierTo = 5,
  PolylineTo = 6,
  PolyPolyline = 7,
  PolyPolygon = 8,
  SetWindowExtEx = 9,
  SetWindowOrgEx = 10,
  SetViewportExtEx = 11,
  SetViewportOrgEx = 12,
  Eof = 14,
  SetMapMode = 17,
  SetBkMode = 18,
  SetPolyFillMode = 19,
  SetStretchBltMode = 21,
  SetTextAlign = 22,
  SetTextColor = 24,
  SetBkColor = 25,
  MoveToEx = 27,
  SaveDC = 33,
  RestoreDC = 34,
  SetWorldTransform = 35,
  ModifyWorldTransform = 36,
  SelectObject = 37,
  CreatePen = 38,
  CreateBrushIndirect = 39,
  DeleteObject = 40,
  Ellipse = 42,
  Rectangle = 43,
  RoundRect = 44,
  CreatePalette = 49,
  LineTo = 54,
  BeginPath = 59,
  EndPath = 60,
  CloseFigure = 61,
  FillPath = 62,
  StrokeAndFillPath = 63,
  StrokePath = 64,
  SelectClipPath = 67,
  AbortPath = 68,
  BitBlt = 76,
  StretchBlt = 77,
  StretchDIBits = 81,
  ExtCreateFontIndirectW = 82,
  ExtTextOutA = 83,
  ExtTextOutW = 84,
  PolyBezier16 = 85,
  Polygon16 = 86,
  Polyline16 = 87,
  PolyBezierTo16 = 88,
  PolylineTo16 = 89,
  PolyPolyline16 = 90,
  PolyPolygon16 = 91,
  CreateMonoBrush = 93,
  CreateDIBPatternBrushPt = 94,
  ExtCreatePen = 95,
};

// WMF record functions: the low byte names the call, the high byte counts
// its parameter words.
enum class TWmf : uint16_t {
  Eof = 0x0000,
  SaveDC = 0x001E,
  CreatePalette = 0x00F7,
  SetBkMode = 0x0102,
  SetPolyFillMode = 0x0106,
  RestoreDC = 0x0127,
  SelectObject = 0x012D,
  SetTextAlign = 0x012E,
  CreatePatternBrush = 0x01F9,
  DeleteObject = 0x01F0,
  SetBkColor = 0x0201,
  SetTextColor = 0x0209,
  SetWindowOrg = 0x020B,
  SetWindowExt = 0x020C,
  LineTo = 0x0213,
  MoveTo = 0x0214,
  CreatePenIndirect = 0x02FA,
  CreateFontIndirect = 0x02FB,
  CreateBrushIndirect = 0x02FC,
  DibCreatePatternBrush = 0x0142,
  Polygon = 0x0324,
  Polyline = 0x0325,
  Ellipse = 0x0418,
  Rectangle = 0x041B,
  TextOut = 0x0521,
  PolyPolygon = 0x0538,
  RoundRect = 0x061C,
  PatBlt = 0x061D,
  CreateRegion = 0x06FF,
  DibBitBlt = 0x0940,
  ExtTextOut = 0x0A32,
  DibStretchBlt = 0x0B41,
  StretchDib = 0x0F43,
};

// ---- Values the records carry

// Map modes.
enum TMapMode : uint32_t {
  MapText = 1,
  MapLowMetric = 2,
  MapHighMetric = 3,
  MapLowEnglish = 4,
  MapHighEnglish = 5,
  MapTwips = 6,
  MapIsotropic = 7,
  MapAnisotropic = 8,
};

// Text alignment bits: centre is both horizontal bits, baseline both vertical.
constexpr int AlignRight = 0x02;
constexpr int AlignCenter = 0x06;
constexpr int AlignBottom = 0x08;
constexpr int AlignBaseline = 0x18;

constexpr int BkOpaque = 2;

enum TBrushStyle : int {
  BrushSolid = 0,
  BrushNull = 1,
  BrushHatched = 2,
  BrushPattern = 3,
  BrushDibPattern = 5,
  BrushDibPatternPt = 6,
};

constexpr uint32_t PenGeometric = 0x00010000;
constexpr uint32_t PenStyleMask = 0x0F;

// An object index with this bit set names a stock object.
constexpr uint32_t StockObjectBit = 0x80000000u;

enum TStockObject : uint32_t {
  StockWhiteBrush = 0,
  StockLightGrayBrush = 1,
  StockGrayBrush = 2,
  StockDarkGrayBrush = 3,
  StockBlackBrush = 4,
  StockNullBrush = 5,
  StockWhitePen = 6,
  StockBlackPen = 7,
  StockNullPen = 8,
  StockFirstFont = 10,
  StockLastFont = 17,
};

// MODIFYWORLDTRANSFORM modes.
enum TWorldTransformMode : uint32_t {
  WorldIdentity = 1,
  WorldLeftMultiply = 2,
  WorldRightMultiply = 3,
  WorldSet = 4,
};

// ExtTextOut options that put a rectangle before a WMF record's string.
constexpr uint16_t TextOpaqueOrClipped = 0x0006;

// ---- Enhanced metafile layouts (offsets from the record's start)

struct TEmrHeader {
  using TWord = uint32_t;
  uint32_t Type, Size;
};

struct TRectL {
  int32_t Left, Top, Right, Bottom;
};

// Transform coefficients as stored; the player reads non-finite ones as 0.
struct TXForm {
  float M11, M12, M21, M22, Dx, Dy;
};

// The file's first record.
struct TEmrFileHeader {
  TEmrHeader Header;
  TRectL Bounds;  // device pixels, inclusive
  TRectL Frame;   // 0.01 mm
  uint32_t Signature, Version, Bytes, Records;
  uint32_t HandlesAndReserved, DescriptionLength, DescriptionOffset, PaletteEntries;
  int32_t DevicePixelsX, DevicePixelsY, DeviceMmX, DeviceMmY;
};

// POLYGON, POLYLINE, POLYBEZIER(TO), POLYLINETO and their 16-bit forms:
// Count points follow.
struct TEmrPoly {
  TEmrHeader Header;
  TRectL Bounds;
  uint32_t Count;
};

// POLYPOLYGON and POLYPOLYLINE: Polygons counts, then the points.
struct TEmrPolyPoly {
  TEmrHeader Header;
  TRectL Bounds;
  uint32_t Polygons, TotalPoints;
};

// Records of one point or one extent: window and viewport, MOVETOEX, LINETO.
struct TEmrPoint {
  TEmrHeader Header;
  int32_t X, Y;
};

// Records of one value: modes, colours, an object index, a saved level.
struct TEmrValue {
  TEmrHeader Header;
  uint32_t Value;
};

struct TEmrSetWorldTransform {
  TEmrHeader Header;
  TXForm Transform;
};

struct TEmrModifyWorldTransform {
  TEmrHeader Header;
  TXForm Transform;
  uint32_t Mode;
};

struct TEmrCreatePen {
  TEmrHeader Header;
  uint32_t Index, Style;
  int32_t WidthX, WidthY;
  uint32_t Color;
};

struct TEmrExtCreatePen {
  TEmrHeader Header;
  uint32_t Index, BmiOffset, BmiSize, BitsOffset, BitsSize;
  uint32_t PenStyle, Width, BrushStyle, Color, Hatch, StyleEntries;
};

struct TEmrCreateBrushIndirect {
  TEmrHeader Header;
  uint32_t Index, Style, Color, Hatch;
};

struct TEmrExtCreateFontIndirectW {
  TEmrHeader Header;
  uint32_t Index;
  int32_t Height, Width, Escapement, Orientation, Weight;
  uint32_t ItalicUnderlineStrikeOutCharSet;  // one byte each, italic lowest
  uint32_t Precisions;
  uint32_t FaceName[16];
  uint8_t Italic() const { return ItalicUnderlineStrikeOutCharSet & 0xFF; }
};

// ELLIPSE, RECTANGLE, ROUNDRECT (whose corners are drawn square here).
struct TEmrBox {
  TEmrHeader Header;
  TRectL Box;
};

struct TEmrBitBlt {
  TEmrHeader Header;
  TRectL Bounds;
  int32_t XDest, YDest, CxDest, CyDest;
  uint32_t Rop;
  int32_t XSrc, YSrc;
  TXForm SourceTransform;
  uint32_t SourceBkColor, SourceUsage, BmiOffset, BmiSize, BitsOffset, BitsSize;
};

struct TEmrStretchBlt {
  using TWord = uint32_t;
  TEmrBitBlt Blt;
  int32_t CxSrc, CySrc;
};

struct TEmrStretchDIBits {
  TEmrHeader Header;
  TRectL Bounds;
  int32_t XDest, YDest, XSrc, YSrc, CxSrc, CySrc;
  uint32_t BmiOffset, BmiSize, BitsOffset, BitsSize, Usage, Rop;
  int32_t CxDest, CyDest;
};

// EXTTEXTOUTA and EXTTEXTOUTW with their one text item.
struct TEmrExtTextOut {
  TEmrHeader Header;
  TRectL Bounds;
  uint32_t GraphicsMode;
  float ScaleX, ScaleY;
  int32_t X, Y;
  uint32_t Chars, StringOffset, Options;
  TRectL Clip;
  uint32_t DxOffset;
};

static_assert(sizeof(TEmrHeader) == 8);
static_assert(sizeof(TEmrFileHeader) == 88);
static_assert(sizeof(TEmrPoly) == 28);
static_assert(sizeof(TEmrPolyPoly) == 32);
static_assert(sizeof(TEmrPoint) == 16);
static_assert(sizeof(TEmrValue) == 12);
static_assert(sizeof(TEmrSetWorldTransform) == 32);
static_assert(sizeof(TEmrModifyWorldTransform) == 36);
static_assert(sizeof(TEmrCreatePen) == 28);
static_assert(sizeof(TEmrExtCreatePen) == 52);
static_assert(sizeof(TEmrCreateBrushIndirect) == 24);
static_assert(sizeof(TEmrExtCreateFontIndirectW) == 104);
static_assert(sizeof(TEmrBox) == 24);
static_assert(sizeof(TEmrBitBlt) == 100);
static_assert(sizeof(TEmrStretchBlt) == 108);
static_assert(sizeof(TEmrStretchDIBits) == 80);
static_assert(sizeof(TEmrExtTextOut) == 76);

// ---- WMF layouts: parameters follow the 6-byte record header in the
// reverse order of the call's arguments.

// A 32-bit value in two 16-bit words, low word first.
struct TWmfDword {
  uint16_t Low, High;
  uint32_t Value() const { return Low | (uint32_t(High) << 16); }
};

struct TWmfHeader {
  using TWord = uint16_t;
  TWmfDword Size;  // in words
  uint16_t Function;
};

// The header before the records of a placeable WMF.
struct TWmfPlaceableHeader {
  using TWord = uint16_t;
  TWmfDword Key;
  uint16_t Handle;
  int16_t Left, Top, Right, Bottom;
  uint16_t UnitsPerInch;
  TWmfDword Reserved;
  uint16_t Checksum;
};

struct TWmfFileHeader {
  using TWord = uint16_t;
  uint16_t Type, HeaderWords, Version;
  TWmfDword Words;
  uint16_t Objects;
  TWmfDword LargestRecord;
  uint16_t Parameters;
};

// SETWINDOWORG, SETWINDOWEXT, MOVETO, LINETO.
struct TWmfPoint {
  TWmfHeader Header;
  int16_t Y, X;
};

// SETBKCOLOR, SETTEXTCOLOR.
struct TWmfColor {
  TWmfHeader Header;
  TWmfDword Color;
};

// Modes, an object index, a saved level; POLYGON's and POLYLINE's point
// count; POLYPOLYGON's polygon count; TEXTOUT's string length.
struct TWmfValue {
  TWmfHeader Header;
  uint16_t Value;
};

// RECTANGLE, ELLIPSE.
struct TWmfBox {
  TWmfHeader Header;
  int16_t Bottom, Right, Top, Left;
};

struct TWmfRoundRect {
  TWmfHeader Header;
  int16_t Height, Width, Bottom, Right, Top, Left;
};

struct TWmfPatBlt {
  TWmfHeader Header;
  TWmfDword Rop;
  int16_t Height, Width, Top, Left;
};

struct TWmfExtTextOut {
  TWmfHeader Header;
  int16_t Y, X;
  uint16_t Length, Options;
};

struct TWmfCreatePenIndirect {
  TWmfHeader Header;
  uint16_t Style;
  int16_t WidthX, WidthY;
  TWmfDword Color;
};

struct TWmfCreateBrushIndirect {
  TWmfHeader Header;
  uint16_t Style;
  TWmfDword Color;
  uint16_t Hatch;
};

// The fixed part of the font; its face name follows.
struct TWmfCreateFontIndirect {
  TWmfHeader Header;
  int16_t Height, Width, Escapement, Orientation, Weight;
  uint16_t ItalicUnderline, StrikeOutCharSet, Precisions, QualityPitchAndFamily;
  uint8_t Italic() const { return ItalicUnderline & 0xFF; }
};

// The bitmap records: a packed DIB follows each.
struct TWmfStretchDib {
  TWmfHeader Header;
  TWmfDword Rop;
  uint16_t Usage;
  int16_t SrcHeight, SrcWidth, YSrc, XSrc, DestHeight, DestWidth, YDest, XDest;
};

struct TWmfDibStretchBlt {
  TWmfHeader Header;
  TWmfDword Rop;
  int16_t SrcHeight, SrcWidth, YSrc, XSrc, DestHeight, DestWidth, YDest, XDest;
};

struct TWmfDibBitBlt {
  TWmfHeader Header;
  TWmfDword Rop;
  int16_t YSrc, XSrc, Height, Width, YDest, XDest;
};

static_assert(sizeof(TWmfHeader) == 6);
static_assert(sizeof(TWmfPlaceableHeader) == 22);
static_assert(sizeof(TWmfFileHeader) == 18);
static_assert(sizeof(TWmfPoint) == 10);
static_assert(sizeof(TWmfColor) == 10);
static_assert(sizeof(TWmfValue) == 8);
static_assert(sizeof(TWmfBox) == 14);
static_assert(sizeof(TWmfRoundRect) == 18);
static_assert(sizeof(TWmfPatBlt) == 18);
static_assert(sizeof(TWmfExtTextOut) == 14);
static_assert(sizeof(TWmfCreatePenIndirect) == 16);
static_assert(sizeof(TWmfCreateBrushIndirect) == 14);
static_assert(sizeof(TWmfCreateFontIndirect) == 24);
static_assert(sizeof(TWmfStretchDib) == 28);
static_assert(sizeof(TWmfDibStretchBlt) == 26);
static_assert(sizeof(TWmfDibBitBlt) == 22);

// ---- The reader

template <class T>
auto WordOf() {
  if constexpr (requires { typename T::TWord; })
    return typename T::TWord{};
  else
    return WordOf<decltype(T::Header)>();
}

// Little-endian reads inside one block; reads past its end give 0.
class TBytes {
 public:
  TBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Size() const { return FSize; }
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= FSize && bytes <= FSize - offset; }
  uint8_t U8(size_t o) const { return Has(o, 1) ? FData[o] : 0; }
  uint16_t U16(size_t o) const { return Has(o, 2) ? static_cast<uint16_t>(FData[o] | (FData[o + 1] << 8)) : 0; }
  int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
  uint32_t U32(size_t o) const {
    return Has(o, 4) ? FData[o] | (FData[o + 1] << 8) | (FData[o + 2] << 16) | (uint32_t(FData[o + 3]) << 24) : 0;
  }
  int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
  const uint8_t* At(size_t o) const { return FData + o; }
  TBytes Block(size_t offset, size_t size) const { return TBytes(FData + offset, size); }

  // The layout at the offset, each word read on its own.
  template <class T>
  T Read(size_t offset = 0) const {
    using TWord = decltype(WordOf<T>());
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(TWord) == 0);
    std::array<TWord, sizeof(T) / sizeof(TWord)> words;
    for (size_t i = 0; i < words.size(); ++i) {
      size_t at = offset + i * sizeof(TWord);
      if constexpr (sizeof(TWord) == 2)
        words[i] = U16(at);
      else
        words[i] = U32(at);
    }
    T layout;
    std::memcpy(&layout, words.data(), sizeof(T));
    return layout;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
};

inline double Finite(float value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace MetafilePlayer
