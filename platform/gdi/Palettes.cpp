// Logical palettes: creation, entries, selection into contexts and nearest
// colour lookup, and the layer's fixed palettes.

#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {

constexpr UINT MaxPaletteEntries = 1024;

std::vector<PALETTEENTRY> BuildHalftone() {
  // The standard 16 colours first (black and white leading, so that a table
  // cut to 2 or 16 entries stays useful), then a 6x6x6 colour cube without
  // the colours already present, then greys between the cube's levels.
  std::vector<PALETTEENTRY> entries = {{0, 0, 0, 0},       {255, 255, 255, 0}, {128, 0, 0, 0},   {0, 128, 0, 0},
                                       {128, 128, 0, 0},   {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0},
                                       {192, 192, 192, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
                                       {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}};
  auto present = [&](BYTE r, BYTE g, BYTE b) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const PALETTEENTRY& e) { return e.peRed == r && e.peGreen == g && e.peBlue == b; });
  };
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        BYTE rv = static_cast<BYTE>(r * 51), gv = static_cast<BYTE>(g * 51), bv = static_cast<BYTE>(b * 51);
        if (!present(rv, gv, bv)) entries.push_back({rv, gv, bv, 0});
      }
    }
  }
  for (int i = 1; entries.size() < 256; ++i) {
    BYTE v = static_cast<BYTE>((i * 255 + 16) / 33);
    if (!present(v, v, v)) entries.push_back({v, v, v, 0});
  }
  return entries;
}

TPaletteObject* FindPalette(HPALETTE palette) { return Find<TPaletteObject>(palette.Value); }

}  // namespace

const std::vector<PALETTEENTRY>& HalftoneEntries() {
  static const std::vector<PALETTEENTRY> entries = BuildHalftone();
  return entries;
}

const std::vector<PALETTEENTRY>& DefaultPaletteEntries() {
  static const std::vector<PALETTEENTRY> entries = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  return entries;
}

const TPaletteObject& PaletteOf(HDC dc) {
  const TDcObject* context = Find<TDcObject>(dc.Value);
  const TPaletteObject* palette = context ? Find<TPaletteObject>(context->Palette.Value) : nullptr;
  return palette ? *palette : *Find<TPaletteObject>(StockHandle(DEFAULT_PALETTE));
}

}  // namespace Gdi

using namespace Gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256) {
    return HPALETTE{};
  }
  auto object = std::make_unique<TPaletteObject>();
  object->Entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return HPALETTE{AddObject(std::move(object))};
}

HPALETTE CreateHalftonePalette(HDC dc) {
  if (dc && !Find<TDcObject>(dc.Value)) return HPALETTE{};
  auto object = std::make_unique<TPaletteObject>();
  object->Entries = HalftoneEntries();
  return HPALETTE{AddObject(std::move(object))};
}

BOOL ResizePalette(HPALETTE palette, UINT entries) {
  TPaletteObject* object = FindPalette(palette);
  if (!object || object->Stock || entries == 0 || entries > MaxPaletteEntries) return FALSE;
  object->Entries.resize(entries, PALETTEENTRY{});
  return TRUE;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const TPaletteObject* object = FindPalette(palette);
  if (!object) return 0;
  UINT size = static_cast<UINT>(object->Entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  UINT copied = std::min(count, size - start);
  std::copy_n(object->Entries.begin() + start, copied, entries);
  return copied;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  TPaletteObject* object = FindPalette(palette);
  if (!object || object->Stock || !entries) return 0;
  UINT size = static_cast<UINT>(object->Entries.size());
  if (start >= size) return 0;
  UINT copied = std::min(count, size - start);
  std::copy_n(entries, copied, object->Entries.begin() + start);
  return copied;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*forceBackground*/) {
  TDcObject* context = Find<TDcObject>(dc.Value);
  TPaletteObject* object = FindPalette(palette);
  if (!context || !object) return HPALETTE{};
  HPALETTE previous = context->Palette;
  if (previous == palette) return previous;
  if (TPaletteObject* old = FindPalette(previous); old && !old->Stock) --old->SelectCount;
  if (!object->Stock) ++object->SelectCount;
  context->Palette = palette;
  return previous;
}

UINT RealizePalette(HDC dc) {
  const TDcObject* context = Find<TDcObject>(dc.Value);
  if (!context) return GDI_ERROR;
  // A memory context maps every entry of its palette; nothing else to do in
  // a layer without a hardware palette.
  return static_cast<UINT>(PaletteOf(dc).Entries.size());
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  const TPaletteObject* object = FindPalette(palette);
  if (!object) return CLR_INVALID;
  return static_cast<UINT>(NearestIndex(ColorTableOf(object->Entries, object->Entries.size()), PixelColor(color)));
}
