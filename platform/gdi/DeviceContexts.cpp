// Device contexts, object selection and deletion, stock objects, brushes.

#include <algorithm>
#include <utility>

#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {

constexpr int StockCount = 17;
constexpr int StockBitmapSlot = 16;  // not reachable through GetStockObject

std::array<uint32_t, StockCount>& StockHandles() {
  static std::array<uint32_t, StockCount> handles{};
  return handles;
}

void AddStock(THandleTable& table, int id, std::unique_ptr<TGdiObject> object) {
  object->Stock = true;
  StockHandles()[id] = table.Add(std::move(object));
}

std::unique_ptr<TBrushObject> StockBrush(BYTE level, bool hollow = false) {
  auto brush = std::make_unique<TBrushObject>();
  brush->Color = RGB(level, level, level);
  brush->Hollow = hollow;
  return brush;
}

std::unique_ptr<TPenObject> StockPen(COLORREF color, int style = 0) {
  auto pen = std::make_unique<TPenObject>();
  pen->Color = color;
  pen->Style = style;
  return pen;
}

// Selection bookkeeping: a selected object counts its contexts; a bitmap
// also remembers the one context it may sit in.
void TakeSelection(uint32_t handle, uint32_t dc) {
  TGdiObject* object = Handles().Find(handle);
  if (!object || object->Stock) return;
  ++object->SelectCount;
  if (object->Kind == TGdiKind::Bitmap) static_cast<TBitmapObject*>(object)->SelectedInto = dc;
}

void DropSelection(uint32_t handle) {
  TGdiObject* object = Handles().Find(handle);
  if (!object || object->Stock) return;
  --object->SelectCount;
  if (object->Kind == TGdiKind::Bitmap) static_cast<TBitmapObject*>(object)->SelectedInto = 0;
}

uint32_t* SelectionSlot(TDcObject& dc, TGdiKind kind) {
  switch (kind) {
    case TGdiKind::Bitmap:
      return &dc.Bitmap.Value;
    case TGdiKind::Brush:
      return &dc.Brush.Value;
    case TGdiKind::Pen:
      return &dc.Pen.Value;
    case TGdiKind::Font:
      return &dc.Font.Value;
    case TGdiKind::Palette:
      return &dc.Palette.Value;
    default:
      return nullptr;
  }
}

HDC AddContext(std::unique_ptr<TDcObject> dc) {
  dc->Bitmap = HBITMAP{StockBitmapHandle()};
  dc->Palette = HPALETTE{StockHandle(DEFAULT_PALETTE)};
  dc->Brush = HBRUSH{StockHandle(WHITE_BRUSH)};
  dc->Pen = HPEN{StockHandle(BLACK_PEN)};
  dc->Font = HFONT{StockHandle(SYSTEM_FONT)};
  return HDC{AddObject(std::move(dc))};
}

}  // namespace

void CreateStockObjects(THandleTable& table) {
  AddStock(table, WHITE_BRUSH, StockBrush(255));
  AddStock(table, LTGRAY_BRUSH, StockBrush(192));
  AddStock(table, GRAY_BRUSH, StockBrush(128));
  AddStock(table, DKGRAY_BRUSH, StockBrush(64));
  AddStock(table, BLACK_BRUSH, StockBrush(0));
  AddStock(table, NULL_BRUSH, StockBrush(0, true));
  AddStock(table, WHITE_PEN, StockPen(RGB(255, 255, 255)));
  AddStock(table, BLACK_PEN, StockPen(RGB(0, 0, 0)));
  AddStock(table, NULL_PEN, StockPen(RGB(0, 0, 0), 5));
  AddStock(table, SYSTEM_FONT, std::make_unique<TFontObject>());
  auto palette = std::make_unique<TPaletteObject>();
  palette->Entries = DefaultPaletteEntries();
  AddStock(table, DEFAULT_PALETTE, std::move(palette));
  AddStock(table, StockBitmapSlot, NewBitmap(1, 1, true, MonochromeLayout()));
}

uint32_t StockHandle(int object) {
  if (object < 0 || object >= StockBitmapSlot) return 0;
  Handles();  // makes sure the stock exists
  return StockHandles()[object];
}

uint32_t StockBitmapHandle() {
  Handles();
  return StockHandles()[StockBitmapSlot];
}

TSurface* SelectedSurface(TDcObject& dc) {
  if (dc.Device) return nullptr;
  TBitmapObject* bitmap = Find<TBitmapObject>(dc.Bitmap.Value);
  return bitmap ? &bitmap->Surface : nullptr;
}

}  // namespace Gdi

using namespace Gdi;

HGDIOBJ GetStockObject(int object) { return HGDIOBJ{StockHandle(object)}; }

HDC CreateCompatibleDC(HDC reference) {
  if (reference && !Find<TDcObject>(reference.Value)) return HDC{};
  return AddContext(std::make_unique<TDcObject>());
}

HDC CreateSurfaceDC(std::unique_ptr<TDeviceSurface> surface) {
  if (!surface) return HDC{};
  auto dc = std::make_unique<TDcObject>();
  dc->Device = std::move(surface);
  return AddContext(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  if (!context) return FALSE;
  for (uint32_t handle :
       {context->Bitmap.Value, context->Palette.Value, context->Brush.Value, context->Pen.Value, context->Font.Value}) {
    DropSelection(handle);
  }
  return Handles().Remove(dc.Value) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  TGdiObject* selected = Handles().Find(object.Value);
  if (!context || !selected || selected->Kind == TGdiKind::Palette) return HGDIOBJ{};
  uint32_t* slot = SelectionSlot(*context, selected->Kind);
  if (!slot) return HGDIOBJ{};
  if (selected->Kind == TGdiKind::Bitmap) {
    auto* bitmap = static_cast<TBitmapObject*>(selected);
    if (context->Device) return HGDIOBJ{};
    if (bitmap->SelectedInto != 0 && bitmap->SelectedInto != dc.Value) return HGDIOBJ{};
  }
  HGDIOBJ previous{*slot};
  if (previous.Value != object.Value) {
    DropSelection(previous.Value);
    TakeSelection(object.Value, dc.Value);
    *slot = object.Value;
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, TGdiKind kind) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  uint32_t* slot = context ? SelectionSlot(*context, kind) : nullptr;
  return HGDIOBJ{slot ? *slot : 0};
}

BOOL DeleteObject(HGDIOBJ object) {
  TGdiObject* found = Handles().Find(object.Value);
  if (!found || found->Kind == TGdiKind::DC) return FALSE;
  if (found->Stock) return TRUE;
  if (found->SelectCount > 0) return FALSE;
  return Handles().Remove(object.Value) ? TRUE : FALSE;
}

namespace {

COLORREF SetDcColor(HDC dc, COLORREF TDcObject::*field, COLORREF color) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  return context ? std::exchange(context->*field, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetDcColor(HDC dc, COLORREF TDcObject::*field) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  return context ? context->*field : CLR_INVALID;
}

}  // namespace

COLORREF SetBkColor(HDC dc, COLORREF color) { return SetDcColor(dc, &TDcObject::BkColor, color); }
COLORREF GetBkColor(HDC dc) { return GetDcColor(dc, &TDcObject::BkColor); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return SetDcColor(dc, &TDcObject::TextColor, color); }
COLORREF GetTextColor(HDC dc) { return GetDcColor(dc, &TDcObject::TextColor); }

int SetStretchBltMode(HDC dc, int mode) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(context->StretchMode, mode);
}

int GetDeviceBitsPerPixel(HDC dc) {
  constexpr int ScreenBits = 32;
  if (!dc) return ScreenBits;
  TDcObject* context = Find<TDcObject>(dc.Value);
  if (!context) return 0;
  if (context->Device || context->Bitmap.Value == StockBitmapHandle()) return ScreenBits;
  TSurface* surface = SelectedSurface(*context);
  return surface ? surface->Layout.BitsPerPixel : ScreenBits;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_unique<TBrushObject>();
  brush->Color = color & 0xFFFFFF;
  return HBRUSH{AddObject(std::move(brush))};
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  TBrushObject* fill = Find<TBrushObject>(brush.Value);
  TSurface* surface = context ? SelectedSurface(*context) : nullptr;
  if (!surface || !fill || !rect) return 0;
  if (fill->Hollow) return 1;
  FillRows(*surface, rect->top, rect->bottom, rect->left, rect->right, fill->Color);
  return 1;
}
