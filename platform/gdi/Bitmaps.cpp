// Bitmaps: device-independent sections, device bitmaps, their descriptions
// and the conversions of GetDIBits and SetDIBits.

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/base/Exceptions.h"
#include "platform/gdi/GdiObjects.h"

namespace Gdi {

namespace {

bool ValidUsage(UINT usage) { return usage == DIB_RGB_COLORS || usage == DIB_PAL_COLORS; }

// Checks the header fields shared by every DIB call; leaves the colour table
// and the masks to the caller.
bool DescribeGeometry(const BITMAPINFOHEADER& header, TDibDescription& out) {
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<LONG>::min() || header.biPlanes != 1 ||
      !ValidBitsPerPixel(header.biBitCount)) {
    return false;
  }
  bool bitfields = header.biCompression == BI_BITFIELDS;
  if (header.biCompression != BI_RGB && !(bitfields && (header.biBitCount == 16 || header.biBitCount == 32))) {
    return false;
  }
  out.Width = header.biWidth;
  out.Height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  out.TopDown = header.biHeight < 0;
  out.Layout = StandardLayout(header.biBitCount);
  out.Stride = static_cast<size_t>(DibRowBytes(static_cast<uint64_t>(out.Width), header.biBitCount));
  try {
    out.ImageBytes = CheckedSize({out.Stride, static_cast<uint64_t>(out.Height)});
  } catch (const EOutOfMemory&) {
    return false;
  }
  return true;
}

std::array<DWORD, 3> MasksOf(const BITMAPINFO& info) {
  std::array<DWORD, 3> masks;
  std::memcpy(masks.data(), info.bmiColors, sizeof(masks));
  return masks;
}

size_t TableSize(const BITMAPINFOHEADER& header) {
  size_t full = size_t{1} << header.biBitCount;
  return header.biClrUsed == 0 ? full : std::min<size_t>(header.biClrUsed, full);
}

std::vector<RGBQUAD> TableFromInfo(const BITMAPINFO& info, UINT usage, HDC dc) {
  size_t count = TableSize(info.bmiHeader);
  std::vector<RGBQUAD> table(count);
  if (usage == DIB_RGB_COLORS) {
    for (size_t i = 0; i < count; ++i)
      table[i] = {info.bmiColors[i].rgbBlue, info.bmiColors[i].rgbGreen, info.bmiColors[i].rgbRed, 0};
    return table;
  }
  const std::vector<PALETTEENTRY>& entries = PaletteOf(dc).Entries;
  for (size_t i = 0; i < count; ++i) {
    WORD index;
    std::memcpy(&index, reinterpret_cast<const uint8_t*>(info.bmiColors) + 2 * i, sizeof(index));
    if (index < entries.size()) table[i] = {entries[index].peBlue, entries[index].peGreen, entries[index].peRed, 0};
  }
  return table;
}

bool ValidDc(HDC dc) { return !dc || Find<TDcObject>(dc.Value); }

TBitmapObject* FindBitmap(HBITMAP bitmap) { return Find<TBitmapObject>(bitmap.Value); }

HBITMAP AddBitmap(std::unique_ptr<TBitmapObject> bitmap) {
  return bitmap ? HBITMAP{AddObject(std::move(bitmap))} : HBITMAP{};
}

BITMAPINFOHEADER HeaderOf(const TSurface& surface, bool topDown) {
  BITMAPINFOHEADER header;
  header.biWidth = surface.Width;
  header.biHeight = topDown ? -surface.Height : surface.Height;
  header.biBitCount = static_cast<WORD>(surface.Layout.BitsPerPixel);
  bool defaultMasks = surface.Layout.Masks == StandardLayout(surface.Layout.BitsPerPixel).Masks;
  bool packed = surface.Layout.BitsPerPixel == 16 || surface.Layout.BitsPerPixel == 32;
  header.biCompression = packed && !defaultMasks ? BI_BITFIELDS : BI_RGB;
  if (surface.Layout.Indexed()) header.biClrUsed = static_cast<DWORD>(surface.Layout.Colors.size());
  uint64_t bytes = uint64_t{surface.Stride} * static_cast<uint64_t>(surface.Height);
  header.biSizeImage = bytes <= std::numeric_limits<DWORD>::max() ? static_cast<DWORD>(bytes) : 0;
  return header;
}

// The colour table GetDIBits gives for an indexed request: the bitmap's own
// when it fits, else the standard table of that size.
std::vector<RGBQUAD> TableForRequest(const TPixelLayout& bitmap, int bitsPerPixel) {
  if (bitmap.Indexed() && bitmap.Colors.size() <= (size_t{1} << bitsPerPixel)) return bitmap.Colors;
  return StandardLayout(bitsPerPixel).Colors;
}

std::unique_ptr<TBitmapObject> CompatibleBitmap(HDC dc, int width, int height) {
  TDcObject* context = dc ? Find<TDcObject>(dc.Value) : nullptr;
  if (dc && !context) return nullptr;
  TBitmapObject* selected = context && !context->Device ? FindBitmap(context->Bitmap) : nullptr;
  if (!selected) return NewBitmap(width, height, true, StandardLayout(32));
  if (selected->Stock) return NewBitmap(width, height, true, MonochromeLayout());
  auto bitmap = NewBitmap(width, height, !selected->IsSection, selected->Surface.Layout);
  if (bitmap && selected->IsSection) {
    bitmap->IsSection = true;
    bitmap->SectionHeader = HeaderOf(bitmap->Surface, false);
    bitmap->SectionHeader.biClrUsed = selected->SectionHeader.biClrUsed;
  }
  return bitmap;
}

// GetDIBits asked for the bitmap's own format only (bit count 0).
int DescribeOwnFormat(const TSurface& source, BITMAPINFO& info) {
  if (info.bmiHeader.biSize != sizeof(BITMAPINFOHEADER)) return 0;
  info.bmiHeader = HeaderOf(source, false);
  info.bmiHeader.biClrUsed = 0;
  if (info.bmiHeader.biCompression == BI_BITFIELDS) {
    std::memcpy(static_cast<void*>(info.bmiColors), source.Layout.Masks.data(), 12);
  }
  return source.Height;
}

// The layout GetDIBits converts into; fills the caller's colour table (or,
// with DIB_PAL_COLORS, the indices into the context's palette).
bool DescribeRequest(const TSurface& source, HDC dc, UINT usage, BITMAPINFO& info, TDibDescription& dib) {
  const BITMAPINFOHEADER& header = info.bmiHeader;
  if (!DescribeGeometry(header, dib)) return false;
  if (dib.Layout.Indexed()) {
    size_t full = size_t{1} << header.biBitCount;
    if (usage == DIB_PAL_COLORS) {
      dib.Layout.Colors = ColorTableOf(PaletteOf(dc).Entries, full);
      for (size_t i = 0; i < full; ++i) {
        WORD index = static_cast<WORD>(i);
        std::memcpy(reinterpret_cast<uint8_t*>(info.bmiColors) + 2 * i, &index, sizeof(index));
      }
    } else {
      dib.Layout.Colors = TableForRequest(source.Layout, header.biBitCount);
      for (size_t i = 0; i < full; ++i)
        info.bmiColors[i] = i < dib.Layout.Colors.size() ? dib.Layout.Colors[i] : RGBQUAD{};
    }
  } else if (header.biCompression == BI_BITFIELDS) {
    dib.Layout.Masks = MasksOf(info);
    if (!ValidMasks(dib.Layout.Masks, header.biBitCount)) return false;
  }
  return true;
}

// The bytes after each row's last pixel, so that the caller's rows come out
// the same whatever the buffer held.
void ClearFillBytes(const TSurface& surface) {
  size_t bits = static_cast<size_t>(surface.Width) * surface.Layout.BitsPerPixel;
  size_t used = (bits + 7) / 8;
  uint8_t lastByteMask = static_cast<uint8_t>(0xFF << ((8 - bits % 8) % 8));
  for (int y = 0; y < surface.Height; ++y) {
    uint8_t* row = surface.Row(y);
    row[used - 1] &= lastByteMask;
    std::memset(row + used, 0, surface.Stride - used);
  }
}

}  // namespace

std::unique_ptr<TBitmapObject> NewBitmap(int width, int height, bool topDown, TPixelLayout layout,
                                         TPreparedPixels prepared) {
  if (width <= 0 || height <= 0 || !ValidBitsPerPixel(layout.BitsPerPixel)) return nullptr;
  auto bitmap = std::make_unique<TBitmapObject>();
  TSurface& surface = bitmap->Surface;
  surface.Width = width;
  surface.Height = height;
  surface.TopDown = topDown;
  surface.Stride = static_cast<size_t>(DibRowBytes(static_cast<uint64_t>(width), layout.BitsPerPixel));
  try {
    uint64_t bytes = CheckedSize({surface.Stride, static_cast<uint64_t>(height)});
    if (prepared.Block && prepared.Bytes >= bytes) {
      ShrinkPixels(prepared.Block, bytes);
      bitmap->Storage = std::move(prepared.Block);
    } else {
      bitmap->Storage = AllocatePixels(bytes);
    }
  } catch (const EOutOfMemory&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  surface.Bits = bitmap->Storage.get();
  surface.Layout = std::move(layout);
  return bitmap;
}

bool DescribeDib(const BITMAPINFO* info, UINT usage, HDC dc, TDibDescription& out) {
  if (!info || !ValidUsage(usage) || !ValidDc(dc) || !DescribeGeometry(info->bmiHeader, out)) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (out.Layout.Indexed()) {
    out.Layout.Colors = TableFromInfo(*info, usage, dc);
  } else if (header.biCompression == BI_BITFIELDS) {
    out.Layout.Masks = MasksOf(*info);
    if (!ValidMasks(out.Layout.Masks, header.biBitCount)) return false;
  }
  return true;
}

}  // namespace Gdi

using namespace Gdi;

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD /*offset*/) {
  if (section != 0) {
    if (bits) *bits = nullptr;
    return HBITMAP{};
  }
  return CreateDIBSectionIn(dc, info, usage, bits, TPreparedPixels{});
}

HBITMAP CreateDIBSectionIn(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, TPreparedPixels memory) {
  if (bits) *bits = nullptr;
  TDibDescription dib;
  if (!DescribeDib(info, usage, dc, dib)) return HBITMAP{};
  auto bitmap = NewBitmap(dib.Width, dib.Height, dib.TopDown, dib.Layout, std::move(memory));
  if (!bitmap) return HBITMAP{};
  bitmap->IsSection = true;
  bitmap->SectionHeader = info->bmiHeader;
  bitmap->SectionHeader.biSizeImage = HeaderOf(bitmap->Surface, dib.TopDown).biSizeImage;
  void* pixels = bitmap->Surface.Bits;
  HBITMAP handle = AddBitmap(std::move(bitmap));
  if (handle && bits) *bits = pixels;
  return handle;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || bitsPerPixel > 32 || !ValidBitsPerPixel(static_cast<int>(bitsPerPixel))) return HBITMAP{};
  auto bitmap = NewBitmap(width, height, true, StandardLayout(static_cast<int>(bitsPerPixel)));
  if (!bitmap) return HBITMAP{};
  if (bits) {
    // Device bitmap rows come in 2-byte units.
    size_t sourceStride = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    size_t used = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    const auto* source = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) std::memcpy(bitmap->Surface.Row(y), source + sourceStride * y, used);
  }
  return AddBitmap(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) { return AddBitmap(CompatibleBitmap(dc, width, height)); }

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header || header->biWidth <= 0 || header->biHeight == 0 ||
      header->biHeight == std::numeric_limits<LONG>::min()) {
    return HBITMAP{};
  }
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, header->biWidth, height);
  if (!bitmap || !(init & CBM_INIT)) return bitmap;
  TDibDescription dib;
  if (!bits || !DescribeDib(info, usage, dc, dib) ||
      SetDIBits(dc, bitmap, 0, static_cast<UINT>(dib.Height), bits, info, usage) == 0) {
    DeleteObject(bitmap);
    return HBITMAP{};
  }
  return bitmap;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT usage) {
  TBitmapObject* object = FindBitmap(bitmap);
  if (!object || !info || !ValidUsage(usage) || !ValidDc(dc)) return 0;
  const TSurface& source = object->Surface;
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biBitCount == 0) return DescribeOwnFormat(source, *info);
  TDibDescription dib;
  if (!DescribeRequest(source, dc, usage, *info, dib)) return 0;
  header.biSizeImage = dib.ImageBytes <= std::numeric_limits<DWORD>::max() ? static_cast<DWORD>(dib.ImageBytes) : 0;
  if (!bits) return dib.Height;
  if (startScan >= static_cast<UINT>(dib.Height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(dib.Height) - startScan));
  if (lines == 0) return 0;
  TSurface block{dib.Width, lines, dib.TopDown, dib.Stride, static_cast<uint8_t*>(bits), std::move(dib.Layout)};
  // Bottom-up scan lines count from the bitmap's bottom row.
  int64_t sourceTop = dib.TopDown ? startScan : int64_t{source.Height} - startScan - lines;
  TTransferEnd to{&block}, from{&source};
  if (!Transfer(to, from, {0, 0, block.Width, lines}, {0, sourceTop, block.Width, lines}, SRCCOPY,
                TTransferRules::Colors)) {
    return 0;
  }
  ClearFillBytes(block);
  return lines;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  TBitmapObject* object = FindBitmap(bitmap);
  TDibDescription dib;
  if (!object || !bits || !DescribeDib(info, usage, dc, dib)) return 0;
  if (startScan >= static_cast<UINT>(dib.Height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(dib.Height) - startScan));
  if (lines == 0) return 0;
  TSurface block{dib.Width,
                 lines,
                 dib.TopDown,
                 dib.Stride,
                 const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)),
                 std::move(dib.Layout)};
  const TSurface& dest = object->Surface;
  int64_t destTop = dib.TopDown ? startScan : int64_t{dest.Height} - startScan - lines;
  TTransferEnd to{&dest}, from{&block};
  if (!Transfer(to, from, {0, destTop, block.Width, lines}, {0, 0, block.Width, lines}, SRCCOPY,
                TTransferRules::Colors)) {
    return 0;
  }
  return lines;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  TGdiObject* found = Handles().Find(object.Value);
  if (!found) return 0;
  if (found->Kind == TGdiKind::Palette) {
    if (!out) return sizeof(WORD);
    if (size < static_cast<int>(sizeof(WORD))) return 0;
    WORD count = static_cast<WORD>(static_cast<TPaletteObject*>(found)->Entries.size());
    std::memcpy(out, &count, sizeof(count));
    return sizeof(WORD);
  }
  if (found->Kind != TGdiKind::Bitmap) return 0;
  const auto* bitmap = static_cast<TBitmapObject*>(found);
  const TSurface& surface = bitmap->Surface;
  if (!out) return bitmap->IsSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP description;
  description.bmWidth = surface.Width;
  description.bmHeight = surface.Height;
  int bitsPerPixel = surface.Layout.BitsPerPixel;
  description.bmWidthBytes = bitmap->IsSection
                                 ? static_cast<LONG>(surface.Stride)
                                 : static_cast<LONG>(((int64_t{surface.Width} * bitsPerPixel + 15) / 16) * 2);
  description.bmBitsPixel = static_cast<WORD>(bitsPerPixel);
  description.bmBits = bitmap->IsSection ? surface.Bits : nullptr;
  if (bitmap->IsSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION section;
    section.dsBm = description;
    section.dsBmih = bitmap->SectionHeader;
    if (bitsPerPixel == 16 || bitsPerPixel == 32) std::copy_n(surface.Layout.Masks.begin(), 3, section.dsBitfields);
    std::memcpy(out, &section, sizeof(section));
    return sizeof(DIBSECTION);
  }
  std::memcpy(out, &description, sizeof(description));
  return sizeof(BITMAP);
}
