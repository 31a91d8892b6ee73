#pragma once
// The graphics device interface: device contexts, bitmaps, palettes and
// block transfers with the semantics of the classic desktop GDI, computed in
// software. Handles are small typed values; a handle that cannot be created
// is returned as none (value 0).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/Memory.h"

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using COLORREF = uint32_t;  // red in the lowest byte, then green, then blue

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return c & 0xFF; }
constexpr BYTE GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr BYTE GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// ---- Handles

enum class TGdiKind : uint8_t { None, DC, Bitmap, Palette, Brush, Pen, Font };

// Any selectable object: what SelectObject, GetObjectA and DeleteObject take.
struct HGDIOBJ {
  uint32_t Value = 0;
  explicit operator bool() const { return Value != 0; }
  friend bool operator==(HGDIOBJ a, HGDIOBJ b) { return a.Value == b.Value; }
};

template <class Tag>
struct TGdiHandle {
  uint32_t Value = 0;
  TGdiHandle() = default;
  explicit TGdiHandle(uint32_t value) : Value(value) {}
  // The object a selection returned, taken back as its own kind.
  explicit TGdiHandle(HGDIOBJ object) : Value(object.Value) {}
  operator HGDIOBJ() const { return HGDIOBJ{Value}; }
  explicit operator bool() const { return Value != 0; }
  friend bool operator==(TGdiHandle a, TGdiHandle b) { return a.Value == b.Value; }
};

using HDC = TGdiHandle<struct THdcTag>;
using HBITMAP = TGdiHandle<struct THBitmapTag>;
using HPALETTE = TGdiHandle<struct THPaletteTag>;
using HBRUSH = TGdiHandle<struct THBrushTag>;
using HPEN = TGdiHandle<struct THPenTag>;
using HFONT = TGdiHandle<struct THFontTag>;
using HANDLE = uint32_t;  // file-mapping handle of CreateDIBSection, always 0

// The kind of object a handle stands for, None when it is not live.
TGdiKind GetObjectKind(HGDIOBJ object);

// ---- Geometry

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};
struct POINT {
  LONG x = 0, y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

// ---- Bitmap descriptions

struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// A header with room for a full colour table. With BI_BITFIELDS and 16 or 32
// bits per pixel the first three entries hold the red, green and blue masks.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // pixel memory of a section; none for other bitmaps
};

// What GetObjectA gives for a bitmap made by CreateDIBSection.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = 0;
  DWORD dsOffset = 0;
};

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

// Row size of a device-independent bitmap: padded to a multiple of 4 bytes.
constexpr uint64_t DibRowBytes(uint64_t width, unsigned bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

// ---- Palettes

struct PALETTEENTRY {
  BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct LOGPALETTE {
  WORD palVersion = 0x300;
  WORD palNumEntries = 0;
  PALETTEENTRY palPalEntry[256];
};

// ---- Raster operations and modes

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr DWORD PATCOPY = 0x00F00021;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// ---- Device contexts

// None stands for the screen: a context compatible with the screen.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
// Returns the object of the same kind selected before, none on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, TGdiKind kind);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
// Bits per pixel of the context's surface (its selected bitmap, or the
// screen's 32 for a screen-compatible context without one).
int GetDeviceBitsPerPixel(HDC dc);

// ---- Bitmaps

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Zeroed memory made ready ahead (AllocateResidentPixels) for a section.
struct TPreparedPixels {
  TPixelBlock Block;
  uint64_t Bytes = 0;
};
// CreateDIBSection with its rows in the prepared memory when it holds them
// (the pages past them are given back), else in memory of its own.
HBITMAP CreateDIBSectionIn(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, TPreparedPixels memory);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int GetObjectA(HGDIOBJ object, int size, void* out);
BOOL DeleteObject(HGDIOBJ object);

// ---- Palettes

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE CreateHalftonePalette(HDC dc);
BOOL ResizePalette(HPALETTE palette, UINT entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
inline constexpr UINT CLR_INVALID = 0xFFFFFFFF;

// ---- Brushes and filling

HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- Transfers

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
int SetStretchBltMode(HDC dc, int mode);

// ---- Arithmetic

// number * numerator / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when the result overflows or the denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// ---- Surfaces outside the software layer

// Pixels that live elsewhere (a window on the screen), readable as a source
// of transfers. The desktop layer makes window device contexts from these.
class TDeviceSurface {
 public:
  virtual ~TDeviceSurface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Fills a top-down block of width * height pixels of blue, green, red and
  // a zero byte, rows stride bytes apart (negative: each row below the one
  // before in memory), from the surface's (x, y); parts outside the surface
  // come out black.
  virtual void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) = 0;
};

// A context whose transfers read from the surface; DeleteDC releases it.
HDC CreateSurfaceDC(std::unique_ptr<TDeviceSurface> surface);

// Number of live handles of every kind, for leak checks in tests.
int GdiLiveObjectCount();

// ---- Additions: error value, stock objects

// Failure result of RealizePalette and similar counting calls.
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Stock objects: shared, never counted as live and never really deleted.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;
HGDIOBJ GetStockObject(int object);

// ---- Shapes and text (Shapes.cpp), in device coordinates: the pen draws
// outlines, the brush fills; right and bottom edges of rectangles and
// ellipses are excluded, as the classic GDI does.

struct SIZE {
  LONG cx = 0, cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// Dashed styles draw solid lines; widths below 1 are 1.
HPEN CreatePen(int style, int width, COLORREF color);
// A font of the built-in face scaled to |height| pixels per line.
HFONT CreateFontA(int height, int weight, BOOL italic, const char* faceName);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Text with its top-left corner at (x, y) in the text colour, drawn with
// the context's font; printable ASCII only (other bytes show as "?").
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
