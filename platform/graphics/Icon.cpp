#include "platform/graphics/Icon.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Canvas.h"

namespace {

TGraphicClass gPngEntryReader;

// Icon images are at most 256 pixels a side; a little room for odd files.
constexpr int MaxIconSide = 1024;

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(RtlText::SInvalidIcon); }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t DWord(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

struct TIconEntry {
  int Width = 0, Height = 0, BitCount = 0;
  uint32_t Size = 0, Offset = 0;
};

// The directory entries, each checked to lie inside the file.
std::vector<TIconEntry> ReadDirectory(const std::vector<uint8_t>& file) {
  if (file.size() < 6 || Word(&file[0]) != 0 || (Word(&file[2]) != 1 && Word(&file[2]) != 2)) InvalidIcon();
  int count = Word(&file[4]);
  if (count == 0 || file.size() < 6 + 16 * static_cast<size_t>(count)) InvalidIcon();
  std::vector<TIconEntry> entries;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = &file[6 + 16 * i];
    TIconEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, Word(e + 6), DWord(e + 8), DWord(e + 12)};
    if (entry.Size == 0 || entry.Offset > file.size() || entry.Size > file.size() - entry.Offset) InvalidIcon();
    entries.push_back(entry);
  }
  return entries;
}

// The largest image, the deepest among those.
const TIconEntry& BestEntry(const std::vector<TIconEntry>& entries) {
  return *std::max_element(entries.begin(), entries.end(), [](const TIconEntry& a, const TIconEntry& b) {
    long long areaA = 1LL * a.Width * a.Height, areaB = 1LL * b.Width * b.Height;
    return areaA != areaB ? areaA < areaB : a.BitCount < b.BitCount;
  });
}

uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return b | (g << 8) | (r << 16) | (static_cast<uint32_t>(a) << 24);
}

// One pixel of a BMP image row as 0x00RRGGBB.
uint32_t DibColor(const uint8_t* row, int x, int bitCount, const std::vector<uint32_t>& table) {
  switch (bitCount) {
    case 1:
      return table[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
      return table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8:
      return table[row[x]];
    case 16: {
      uint16_t v = Word(row + 2 * x);
      auto five = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
      return Bgra(five(v & 31), five((v >> 5) & 31), five((v >> 10) & 31), 0);
    }
    case 24:
      return Bgra(row[3 * x], row[3 * x + 1], row[3 * x + 2], 0);
    default:
      return DWord(row + 4 * x);
  }
}

// A scratch context holding a section; both released together.
class TScratchSurface {
 public:
  TScratchSurface(HDC reference, HBITMAP section)
      : FSection(section), FDc(CreateCompatibleDC(reference)), FOld(SelectObject(FDc, section)) {}
  ~TScratchSurface() {
    SelectObject(FDc, FOld);
    DeleteDC(FDc);
    DeleteObject(FSection);
  }
  TScratchSurface(const TScratchSurface&) = delete;
  TScratchSurface& operator=(const TScratchSurface&) = delete;
  HDC Dc() const { return FDc; }

 private:
  HBITMAP FSection;
  HDC FDc;
  HGDIOBJ FOld;
};

}  // namespace

TIcon::TIcon() { FTransparent = true; }
TIcon::~TIcon() = default;

void TIcon::RegisterPngEntryReader(TGraphicClass reader) { gPngEntryReader = reader; }

void TIcon::Clear() {
  FData.clear();
  FWidth = FHeight = 0;
  FPixels.clear();
  FPngImage.reset();
}

void TIcon::CopyFrom(const TPersistent* source) {
  if (!source) {
    Clear();
    Changed();
    return;
  }
  if (auto* icon = dynamic_cast<const TIcon*>(source)) {
    if (icon == this) return;
    TMemoryStream stream(icon->FData);
    if (icon->FData.empty()) {
      Clear();
    } else {
      ReadFromStream(stream);
    }
    Changed();
    return;
  }
  TGraphic::CopyFrom(source);
}

void TIcon::ReadFromStream(TStream& stream) {
  Clear();
  int64_t size = stream.Remaining();
  std::vector<uint8_t> file(static_cast<size_t>(CheckedSize({static_cast<uint64_t>(size)})));
  stream.ReadBuffer(file.data(), size);
  const TIconEntry entry = BestEntry(ReadDirectory(file));
  const uint8_t* image = &file[entry.Offset];
  try {
    if (entry.Size >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0)
      ReadPngImage(image, entry.Size);
    else
      ReadBmpImage(image, entry.Size);
  } catch (...) {
    Clear();
    throw;
  }
  FData = std::move(file);
  Changed();
}

void TIcon::ReadPngImage(const uint8_t* data, size_t size) {
  if (!gPngEntryReader) throw EInvalidGraphic(RtlText::SNoIconPngReader);
  std::unique_ptr<TGraphic> png = gPngEntryReader.Create();
  TByteViewStream stream(data, static_cast<int64_t>(size));
  try {
    png->ReadFromStream(stream);
  } catch (const EOutOfMemory&) {
    throw;  // too large for any reader, as the same image in its own file
  } catch (const Exception&) {
    // The codec's own failures become the icon's: the file is a bad icon.
    InvalidIcon();
  }
  if (png->Width() <= 0 || png->Height() <= 0) InvalidIcon();
  FWidth = png->Width();
  FHeight = png->Height();
  FPngImage = std::move(png);
}

void TIcon::ReadBmpImage(const uint8_t* data, size_t size) {
  if (size < 40) InvalidIcon();
  uint32_t headerSize = DWord(data);
  int32_t width = static_cast<int32_t>(DWord(data + 4));
  int32_t doubleHeight = static_cast<int32_t>(DWord(data + 8));
  int planes = Word(data + 12), bitCount = Word(data + 14);
  uint32_t compression = DWord(data + 16), colorsUsed = DWord(data + 32);
  int height = doubleHeight / 2;
  bool depthOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  if (headerSize < 40 || headerSize > size || width <= 0 || width > MaxIconSide || height <= 0 ||
      height > MaxIconSide || planes != 1 || !depthOk || compression != BI_RGB)
    InvalidIcon();
  size_t offset = headerSize;
  std::vector<uint32_t> table;
  if (bitCount <= 8) {
    uint32_t entries = colorsUsed ? colorsUsed : (1u << bitCount);
    if (entries > (1u << bitCount) || size - offset < 4ull * entries) InvalidIcon();
    for (uint32_t i = 0; i < entries; ++i) table.push_back(DWord(data + offset + 4 * i) & 0xFFFFFF);
    table.resize(size_t{1} << bitCount, 0);
    offset += 4ull * entries;
  }
  uint64_t xorRow = DibRowBytes(width, bitCount), andRow = DibRowBytes(width, 1);
  if (size - offset < xorRow * height) InvalidIcon();
  const uint8_t* xorBits = data + offset;
  offset += xorRow * height;
  const uint8_t* andBits = size - offset >= andRow * height ? data + offset : nullptr;

  std::vector<uint32_t> pixels(static_cast<size_t>(CheckedSize({uint64_t(width), uint64_t(height)})));
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = xorBits + xorRow * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t c = DibColor(row, x, bitCount, table);
      anyAlpha |= bitCount == 32 && (c >> 24) != 0;
      pixels[size_t(y) * width + x] = c;
    }
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* mask = andBits ? andBits + andRow * (height - 1 - y) : nullptr;
    for (int x = 0; x < width; ++x) {
      uint32_t& p = pixels[size_t(y) * width + x];
      if (anyAlpha) continue;  // 32-bit images with alpha ignore the mask
      bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
      p = (p & 0xFFFFFF) | (transparent ? 0 : 0xFF000000u);
    }
  }
  FWidth = width;
  FHeight = height;
  FPixels = std::move(pixels);
}

void TIcon::WriteToStream(TStream& stream) { stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size())); }

void TIcon::DrawOnCanvas(TCanvas& canvas, const RECT& rect) {
  if (IsEmpty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (FPngImage) return FPngImage->DrawOnCanvas(canvas, rect);
  DrawPixels(canvas, rect);
}

// Composites the pixels over what the canvas holds: the destination is
// read into a scratch section, blended and written back.
void TIcon::DrawPixels(TCanvas& canvas, const RECT& rect) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC dest = canvas.Handle();
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dest, &info, DIB_RGB_COLORS, &bits, 0, 0);
  if (!section) throw EOutOfResources(RtlText::SOutOfResources);
  TScratchSurface scratch(dest, section);
  BitBlt(scratch.Dc(), 0, 0, width, height, dest, rect.left, rect.top, SRCCOPY);
  auto* out = static_cast<uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    int sy = static_cast<int>(int64_t(y) * FHeight / height);
    for (int x = 0; x < width; ++x) {
      uint32_t p = FPixels[size_t(sy) * FWidth + static_cast<size_t>(int64_t(x) * FWidth / width)];
      unsigned a = p >> 24;
      uint8_t* d = out + (size_t(y) * width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        unsigned s = (p >> (8 * c)) & 0xFF;
        d[c] = static_cast<uint8_t>((s * a + d[c] * (255 - a) + 127) / 255);
      }
    }
  }
  BitBlt(dest, rect.left, rect.top, width, height, scratch.Dc(), 0, 0, SRCCOPY);
  if (canvas.OnChange) canvas.OnChange();
}
