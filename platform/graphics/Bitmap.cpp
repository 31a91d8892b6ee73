#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/graphics/BmpFile.h"

namespace {

// Owns one GDI object and deletes it at the end.
class TGdiOwner {
 public:
  TGdiOwner() = default;
  explicit TGdiOwner(HGDIOBJ object) : FObject(object) {}
  ~TGdiOwner() {
    if (FObject) DeleteObject(FObject);
  }
  TGdiOwner(TGdiOwner&& other) noexcept : FObject(other.Release()) {}
  TGdiOwner& operator=(TGdiOwner&& other) noexcept {
    if (this != &other) {
      if (FObject) DeleteObject(FObject);
      FObject = other.Release();
    }
    return *this;
  }
  HGDIOBJ Get() const { return FObject; }
  HGDIOBJ Release() { return std::exchange(FObject, HGDIOBJ{}); }

 private:
  HGDIOBJ FObject;
};

// A memory context with one object selected; puts the previous one back and
// deletes the context at the end.
class TScopedMemoryDC {
 public:
  TScopedMemoryDC(HDC reference, HGDIOBJ object) : FDC(CreateCompatibleDC(reference)) {
    if (!FDC) throw EOutOfResources(RtlText::SOutOfResources);
    if (object) FPrevious = SelectObject(FDC, object);
  }
  ~TScopedMemoryDC() {
    if (FPrevious) SelectObject(FDC, FPrevious);
    DeleteDC(FDC);
  }
  TScopedMemoryDC(const TScopedMemoryDC&) = delete;
  TScopedMemoryDC& operator=(const TScopedMemoryDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
  HGDIOBJ FPrevious;
};

// A section made but not yet installed in a bitmap.
struct TNewSection {
  TGdiOwner Owner;
  uint8_t* Bits = nullptr;
};

constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};

// The standard 16 colours (blue, green, red).
constexpr RGBQUAD kStandard16[16] = {
    {0, 0, 0, 0},          {0, 0, 0x80, 0},    {0, 0x80, 0, 0},    {0, 0x80, 0x80, 0},
    {0x80, 0, 0, 0},       {0x80, 0, 0x80, 0}, {0x80, 0x80, 0, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0, 0, 0xFF, 0},    {0, 0xFF, 0, 0},    {0, 0xFF, 0xFF, 0},
    {0xFF, 0, 0, 0},       {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0},
};

int FormatBits(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
      return 24;
    default:
      return 32;
  }
}

bool Is565(const BITMAPINFO& info) {
  return info.bmiHeader.biBitCount == 16 && info.bmiHeader.biCompression == BI_BITFIELDS;
}

TPixelFormat FormatOf(const BITMAPINFO& info) {
  switch (info.bmiHeader.biBitCount) {
    case 1:
      return TPixelFormat::pf1bit;
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 16:
      return Is565(info) ? TPixelFormat::pf16bit : TPixelFormat::pf15bit;
    case 24:
      return TPixelFormat::pf24bit;
    default:
      return TPixelFormat::pf32bit;
  }
}

void HalftoneColors(RGBQUAD* colors) {
  TGdiOwner palette(CreateHalftonePalette(HDC{}));
  if (!palette.Get()) return;
  PALETTEENTRY entries[256];
  UINT count = GetPaletteEntries(HPALETTE(palette.Get()), 0, 256, entries);
  for (UINT i = 0; i < count && i < 256; ++i)
    colors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
}

// The layout of a format, with its standard colour table, sizes 0.
BITMAPINFO FormatInfo(TPixelFormat format) {
  BITMAPINFO info{};
  info.bmiHeader.biBitCount = static_cast<WORD>(FormatBits(format));
  switch (format) {
    case TPixelFormat::pf1bit:
      info.bmiColors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
      break;
    case TPixelFormat::pf4bit:
      std::copy(std::begin(kStandard16), std::end(kStandard16), info.bmiColors);
      break;
    case TPixelFormat::pf8bit:
      HalftoneColors(info.bmiColors);
      break;
    case TPixelFormat::pf16bit:
      info.bmiHeader.biCompression = BI_BITFIELDS;
      std::memcpy(info.bmiColors, kMasks565, sizeof kMasks565);
      break;
    default:
      break;
  }
  return info;
}

uint64_t RowBytesOf(const BITMAPINFO& info) {
  return DibRowBytes(static_cast<uint64_t>(info.bmiHeader.biWidth), info.bmiHeader.biBitCount);
}

uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

COLORREF ReadPixel(const BITMAPINFO& info, const uint8_t* row, int x) {
  auto entry = [&](unsigned index) {
    const RGBQUAD& c = info.bmiColors[index];
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
  };
  switch (info.bmiHeader.biBitCount) {
    case 1:
      return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      return entry((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
    case 8:
      return entry(row[x]);
    case 16: {
      unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      if (Is565(info)) return RGB(Expand5(v >> 11), Expand6((v >> 5) & 0x3F), Expand5(v & 0x1F));
      return RGB(Expand5((v >> 10) & 0x1F), Expand5((v >> 5) & 0x1F), Expand5(v & 0x1F));
    }
    case 24:
      return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default:
      return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
}

uint8_t NearestIndex(const RGBQUAD* colors, int count, COLORREF color) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    long dr = long{colors[i].rgbRed} - GetRValue(color);
    long dg = long{colors[i].rgbGreen} - GetGValue(color);
    long db = long{colors[i].rgbBlue} - GetBValue(color);
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<uint8_t>(best);
}

// Writes colours into rows of one layout, mapping them to the nearest
// colour-table entry for 1 to 8 bits.
class TPixelWriter {
 public:
  explicit TPixelWriter(const BITMAPINFO& info) : FInfo(info) {}

  void Write(uint8_t* row, int x, COLORREF c) {
    switch (FInfo.bmiHeader.biBitCount) {
      case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = Index(c) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
      }
      case 4: {
        uint8_t& b = row[x >> 1];
        uint8_t i = Index(c);
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | i) : static_cast<uint8_t>((b & 0x0F) | (i << 4));
        break;
      }
      case 8:
        row[x] = Index(c);
        break;
      case 16: {
        unsigned r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        unsigned v = Is565(FInfo) ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                  : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case 24:
        row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
        break;
      default:
        row[4 * x] = GetBValue(c), row[4 * x + 1] = GetGValue(c), row[4 * x + 2] = GetRValue(c);
        row[4 * x + 3] = 0;
        break;
    }
  }

  uint8_t Index(COLORREF c) {
    auto found = FCache.find(c);
    if (found != FCache.end()) return found->second;
    uint8_t index = NearestIndex(FInfo.bmiColors, 1 << FInfo.bmiHeader.biBitCount, c);
    FCache.emplace(c, index);
    return index;
  }

 private:
  const BITMAPINFO& FInfo;
  std::unordered_map<COLORREF, uint8_t> FCache;
};

// Every row white (the nearest colour-table entry for 1 to 8 bits), but
// for the top-left keepWidth x keepHeight pixels that the kept area
// overwrites at once; the byte the kept area ends in is filled too.
void FillWhite(uint8_t* bits, const BITMAPINFO& info, int keepWidth = 0, int keepHeight = 0) {
  uint64_t stride = RowBytesOf(info);
  int width = info.bmiHeader.biWidth, height = info.bmiHeader.biHeight;
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  TPixelWriter writer(info);
  for (int x = 0; x < width; ++x) writer.Write(row.data(), x, RGB(255, 255, 255));
  size_t keptBytes = static_cast<size_t>(uint64_t(keepWidth) * info.bmiHeader.biBitCount / 8);
  for (int y = 0; y < height; ++y) {  // y counts from the top
    size_t skip = y < keepHeight ? keptBytes : 0;
    std::memcpy(bits + uint64_t(height - 1 - y) * stride + skip, row.data() + skip, row.size() - skip);
  }
}

// The top-left area common to both images, copied from old to new rows.
void CopyKeptArea(const uint8_t* from, const BITMAPINFO& fromInfo, uint8_t* to, const BITMAPINFO& toInfo) {
  int keepWidth = std::min(fromInfo.bmiHeader.biWidth, toInfo.bmiHeader.biWidth);
  int keepHeight = std::min(fromInfo.bmiHeader.biHeight, toInfo.bmiHeader.biHeight);
  uint64_t rowBits = uint64_t(keepWidth) * toInfo.bmiHeader.biBitCount;
  size_t whole = static_cast<size_t>(rowBits / 8);
  unsigned rest = rowBits % 8;
  uint64_t fromStride = RowBytesOf(fromInfo), toStride = RowBytesOf(toInfo);
  for (int y = 0; y < keepHeight; ++y) {
    const uint8_t* src = from + uint64_t(fromInfo.bmiHeader.biHeight - 1 - y) * fromStride;
    uint8_t* dst = to + uint64_t(toInfo.bmiHeader.biHeight - 1 - y) * toStride;
    std::memcpy(dst, src, whole);
    if (rest) {
      auto keep = static_cast<uint8_t>(0xFF00 >> rest);
      dst[whole] = static_cast<uint8_t>((src[whole] & keep) | (dst[whole] & ~keep));
    }
  }
}

// A header in the bitmap's own terms: bottom-up, full colour table.
BITMAPINFO Normalized(const BITMAPINFO& info) {
  BITMAPINFO result = info;
  BITMAPINFOHEADER& h = result.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biHeight = std::abs(h.biHeight);
  h.biPlanes = 1;
  h.biSizeImage = 0;
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  return result;
}

}  // namespace

// The pixels: one section and its rows, held by every bitmap that copied
// it until that bitmap writes. While more than one holds it, none keeps it
// selected: a blit from it selects it for that blit only, under the lock,
// and a write first makes a copy.
struct TSharedImage {
  explicit TSharedImage(TNewSection section) : Owner(std::move(section.Owner)), Bits(section.Bits) {}
  HBITMAP Section() const { return HBITMAP(Owner.Get()); }

  TGdiOwner Owner;
  uint8_t* Bits;
  std::mutex Selection;
};

// A copy of a shared image made by a thread of its own, for the holder's
// next write.
struct TPendingCopy {
  std::shared_ptr<TSharedImage> From;  // keeps the rows alive and, being a holder, unwritten
  BITMAPINFO Info;
  TNewSection Copy;  // none when it could not be made
  std::thread Worker;
};

// Memory for the next image, made resident by a thread of its own.
struct TReservedMemory {
  TPreparedPixels Memory;  // none when it could not be made
  std::thread Worker;
};

struct TBitmap::TImpl {
  BITMAPINFO Info{};  // layout of the rows; kept while empty for the next sizing
  std::shared_ptr<TSharedImage> Image;  // none while empty
  std::unique_ptr<TPendingCopy> Pending;
  std::unique_ptr<TReservedMemory> Reserved;
  uint64_t LargestImageBytes = 0;
  HDC DC;
  HGDIOBJ DefaultBitmap;
  bool DefaultSaved = false;
  bool Selected = false;  // the image is in DC and the canvas draws on it; never while shared
  mutable HPALETTE Palette;
  TCanvas Canvas;

  TImpl() = default;
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;
  ~TImpl() {
    DropPending();
    TakeReserved();
    DropPalette();
    // The context goes first: the image is deleted with its last holder,
    // which it cannot be while still selected.
    if (DC) {
      if (DefaultSaved && DefaultBitmap) SelectObject(DC, DefaultBitmap);
      DeleteDC(DC);
    }
  }

  int Width() const { return Info.bmiHeader.biWidth; }
  int Height() const { return Info.bmiHeader.biHeight; }
  HBITMAP Section() const { return Image ? Image->Section() : HBITMAP{}; }
  uint8_t* Bits() const { return Image ? Image->Bits : nullptr; }
  size_t ImageBytes() const { return static_cast<size_t>(RowBytesOf(Info) * Info.bmiHeader.biHeight); }

  // Another bitmap, or a copy being made ahead, holds the image too. A
  // count of one stays one: only this bitmap could hand the image on. The fence orders the reads of a holder
  // that let go on another thread before the writes that follow here.
  bool Shared() const {
    if (!Image) return false;
    if (Image.use_count() > 1) return true;
    std::atomic_thread_fence(std::memory_order_acquire);
    return false;
  }

  void DropPalette() {
    if (Palette) DeleteObject(Palette);
    Palette = HPALETTE{};
  }

  static TNewSection Create(const BITMAPINFO& info) {
    CheckedSize({RowBytesOf(info), static_cast<uint64_t>(info.bmiHeader.biHeight)});
    TNewSection result;
    void* bits = nullptr;
    result.Owner = TGdiOwner(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0));
    if (!result.Owner.Get() || !bits) throw EOutOfResources(RtlText::SOutOfResources);
    result.Bits = static_cast<uint8_t*>(bits);
    return result;
  }

  // A section for a new image of the bitmap: in the memory made ready for
  // it when that is large enough.
  TNewSection CreateForImage(const BITMAPINFO& info) {
    TPreparedPixels memory = TakeReserved();
    CheckedSize({RowBytesOf(info), static_cast<uint64_t>(info.bmiHeader.biHeight)});
    TNewSection result;
    void* bits = nullptr;
    result.Owner = TGdiOwner(CreateDIBSectionIn(HDC{}, &info, DIB_RGB_COLORS, &bits, std::move(memory)));
    if (!result.Owner.Get() || !bits) throw EOutOfResources(RtlText::SOutOfResources);
    result.Bits = static_cast<uint8_t*>(bits);
    return result;
  }

  void StartReserving(uint64_t bytes) {
    bytes = std::max(bytes, LargestImageBytes);
    if (Reserved || bytes == 0) return;
    auto reserved = std::make_unique<TReservedMemory>();
    TReservedMemory* made = reserved.get();
    try {
      reserved->Worker = std::thread([made, bytes] {
        try {
          made->Memory = TPreparedPixels{AllocateResidentPixels(bytes), bytes};
        } catch (...) {
          // The sizing allocates itself, and reports what fails.
          made->Memory = TPreparedPixels{};
        }
      });
    } catch (const std::system_error&) {
      return;  // no thread: the sizing allocates
    }
    Reserved = std::move(reserved);
  }

  // The memory made ready, once it is; none when nothing was reserved.
  TPreparedPixels TakeReserved() {
    if (!Reserved) return {};
    Reserved->Worker.join();
    std::unique_ptr<TReservedMemory> done = std::move(Reserved);
    return std::move(done->Memory);
  }

  // The image into the context, for the canvas to draw on.
  void Select() {
    HGDIOBJ previous = SelectObject(DC, Section());
    if (!DefaultSaved) DefaultBitmap = previous, DefaultSaved = true;
    Selected = true;
    Canvas.SetHandle(DC);
  }

  // The image out of the context: the canvas asks for it again before it
  // draws.
  void Deselect() {
    if (!Selected) return;
    SelectObject(DC, DefaultBitmap);
    Selected = false;
    Canvas.SetHandle(HDC{});
  }

  // Puts the image in place of the old one (none empties); info's sizes
  // become the bitmap's.
  void Install(std::shared_ptr<TSharedImage> image, const BITMAPINFO& info) {
    DropPending();
    Deselect();
    std::shared_ptr<TSharedImage> old = std::exchange(Image, std::move(image));
    Info = info;
    LargestImageBytes = std::max<uint64_t>(LargestImageBytes, ImageBytes());
    DropPalette();
    if (!DC || !Image) return;
    // A locked canvas keeps drawing into its context.
    if (Canvas.Locked()) Unshare();
    if (Shared()) {
      Canvas.SetHandle(HDC{});
    } else {
      Select();
    }
  }

  void Install(TNewSection section, const BITMAPINFO& info) {
    Install(section.Owner.Get() ? std::make_shared<TSharedImage>(std::move(section)) : nullptr, info);
  }

  // An image of its own before the bitmap writes (the one copied in the
  // background when it is ready); true when the rows moved.
  bool Unshare() {
    TNewSection copy = TakePending();
    if (!Shared()) return false;
    if (!copy.Owner.Get()) {
      copy = Create(Info);
      std::memcpy(copy.Bits, Image->Bits, ImageBytes());
    }
    Image = std::make_shared<TSharedImage>(std::move(copy));
    return true;
  }

  void StartCopy() {
    if (Pending || !Shared()) return;
    auto pending = std::make_unique<TPendingCopy>();
    pending->From = Image;
    pending->Info = Info;
    TPendingCopy* copy = pending.get();
    size_t bytes = ImageBytes();
    try {
      pending->Worker = std::thread([copy, bytes] {
        try {
          copy->Copy = Create(copy->Info);
          std::memcpy(copy->Copy.Bits, copy->From->Bits, bytes);
        } catch (...) {
          // The write makes its copy itself, and reports what fails.
          copy->Copy = TNewSection{};
        }
      });
    } catch (const std::system_error&) {
      return;  // no thread: the write copies
    }
    Pending = std::move(pending);
  }

  // The background copy once it is done, when it is of the present image;
  // none otherwise.
  TNewSection TakePending() {
    if (!Pending) return {};
    Pending->Worker.join();
    std::unique_ptr<TPendingCopy> done = std::move(Pending);
    if (done->From != Image || std::memcmp(&done->Info, &Info, sizeof Info) != 0) return {};
    return std::move(done->Copy);
  }

  void DropPending() {
    if (!Pending) return;
    Pending->Worker.join();
    Pending.reset();
  }

  // The context with the image selected; the image must not be shared.
  void EnsureDC() {
    if (!DC) {
      DC = CreateCompatibleDC(HDC{});
      if (!DC) throw EOutOfResources(RtlText::SOutOfResources);
    }
    if (Image && !Selected) {
      Select();
    } else {
      Canvas.SetHandle(DC);
    }
  }
};

TBitmap::TBitmap() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Info = FormatInfo(FPixelFormat);
  FImpl->Canvas.OnRequireHandle = [this] {
    PrepareToWrite();
    FImpl->EnsureDC();
  };
  FImpl->Canvas.OnChange = [this] { Changed(); };
}

TBitmap::~TBitmap() = default;

void TBitmap::PrepareToWrite() {
  // Rows that moved are news to whoever paints from them.
  if (FImpl->Unshare()) Changed();
}

void TBitmap::PrepareToWriteSoon() { FImpl->StartCopy(); }

void TBitmap::ReserveSoon(int width, int height) {
  BITMAPINFO info = FImpl->Info;
  info.bmiHeader.biWidth = std::max(width, 0);
  info.bmiHeader.biHeight = std::max(height, 0);
  FImpl->StartReserving(RowBytesOf(info) * static_cast<uint64_t>(info.bmiHeader.biHeight));
}

bool TBitmap::SharesImageWith(const TBitmap& other) const {
  return FImpl->Image && FImpl->Image == other.FImpl->Image;
}

// ---- Image and size

bool TBitmap::IsEmpty() const { return !FImpl->Image; }
int TBitmap::ImageWidth() const { return FImpl->Width(); }
int TBitmap::ImageHeight() const { return FImpl->Height(); }
void TBitmap::SetImageWidth(int width) { SetSize(width, ImageHeight()); }
void TBitmap::SetImageHeight(int height) { SetSize(ImageWidth(), height); }

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == ImageWidth() && height == ImageHeight()) return;
  BITMAPINFO info = FImpl->Info;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  if (!width || !height) {
    FImpl->Install(TNewSection{}, info);
  } else {
    TNewSection section = FImpl->CreateForImage(info);
    if (FImpl->Image) {
      FillWhite(section.Bits, info, std::min(width, ImageWidth()), std::min(height, ImageHeight()));
      CopyKeptArea(FImpl->Bits(), FImpl->Info, section.Bits, info);
    } else {
      FillWhite(section.Bits, info);
    }
    FImpl->Install(std::move(section), info);
  }
  Changed();
}

void TBitmap::SetSizeForDrawing(int width, int height) {
  if (FImpl->Image) return SetSize(width, height);
  NewImageForDrawing(width, height);
}

void TBitmap::NewImageForDrawing(int width, int height) {
  if (width <= 0 || height <= 0) return SetSize(width, height);
  BITMAPINFO info = FImpl->Info;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  FImpl->Install(FImpl->CreateForImage(info), info);
  Changed();
}

uint8_t* TBitmap::NewImage(const BITMAPINFO& source) {
  BITMAPINFO info = Normalized(source);
  if (info.bmiHeader.biWidth <= 0 || info.bmiHeader.biHeight <= 0) throw EInvalidGraphic(RtlText::SInvalidBitmap);
  TNewSection section = FImpl->CreateForImage(info);
  uint8_t* bits = section.Bits;
  FImpl->Install(std::move(section), info);
  FPixelFormat = FormatOf(info);
  Changed();
  return bits;
}

const BITMAPINFO& TBitmap::DibInfo() const { return FImpl->Info; }

uint8_t* TBitmap::DibBits() {
  PrepareToWrite();
  return FImpl->Bits();
}

const uint8_t* TBitmap::ReadOnlyBits() const { return FImpl->Bits(); }

int TBitmap::BitsPerPixel() const { return FImpl->Info.bmiHeader.biBitCount; }
int TBitmap::RowBytes() const { return static_cast<int>(RowBytesOf(FImpl->Info)); }

void* TBitmap::ScanLine(int y) {
  ReadOnlyScanLine(y);  // checks y
  PrepareToWrite();
  return FImpl->Bits() + uint64_t(ImageHeight() - 1 - y) * RowBytesOf(FImpl->Info);
}

const void* TBitmap::ReadOnlyScanLine(int y) const {
  if (!FImpl->Image || y < 0 || y >= ImageHeight()) throw EInvalidGraphicOperation(RtlText::SScanLine);
  return FImpl->Bits() + uint64_t(ImageHeight() - 1 - y) * RowBytesOf(FImpl->Info);
}

COLORREF TBitmap::PixelColor(int x, int y) const {
  if (!FImpl->Image || x < 0 || y < 0 || x >= ImageWidth() || y >= ImageHeight()) return RGB(0, 0, 0);
  return ReadPixel(FImpl->Info, FImpl->Bits() + uint64_t(ImageHeight() - 1 - y) * RowBytesOf(FImpl->Info), x);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat || format == TPixelFormat::pfCustom) return;
  BITMAPINFO info = FormatInfo(format);
  info.bmiHeader.biWidth = ImageWidth();
  info.bmiHeader.biHeight = ImageHeight();
  bool sameLayout = FormatBits(format) == 32 && BitsPerPixel() == 32;
  if (sameLayout) {
    // pfDevice and pf32bit share one layout.
  } else if (!FImpl->Image) {
    FImpl->Info = info;
  } else {
    TNewSection section = FImpl->Create(info);
    TPixelWriter writer(info);
    const uint8_t* bits = FImpl->Bits();
    uint64_t fromStride = RowBytesOf(FImpl->Info), toStride = RowBytesOf(info);
    for (int y = 0; y < info.bmiHeader.biHeight; ++y) {
      const uint8_t* from = bits + y * fromStride;
      uint8_t* to = section.Bits + y * toStride;
      for (int x = 0; x < info.bmiHeader.biWidth; ++x) writer.Write(to, x, ReadPixel(FImpl->Info, from, x));
    }
    FImpl->Install(std::move(section), info);
  }
  FPixelFormat = format;
  Changed();
}

// ---- Copying

void TBitmap::CopyFrom(const TPersistent* source) {
  if (!source) {
    BITMAPINFO info = FImpl->Info;
    info.bmiHeader.biWidth = info.bmiHeader.biHeight = 0;
    FImpl->Install(TNewSection{}, info);
    Changed();
    return;
  }
  auto* bitmap = dynamic_cast<const TBitmap*>(source);
  if (!bitmap) return TGraphic::CopyFrom(source);
  if (bitmap == this) return;
  TImpl& from = *bitmap->FImpl;
  if (from.Image && (from.Canvas.Locked() || FImpl->Canvas.Locked())) {
    // A locked canvas keeps its context and the image in it: the rows are
    // copied, where they are when the layout is the same.
    if (!FImpl->Shared() && FImpl->Image && std::memcmp(&FImpl->Info, &from.Info, sizeof from.Info) == 0) {
      std::memcpy(FImpl->Bits(), from.Bits(), from.ImageBytes());
    } else {
      TNewSection section = FImpl->Create(from.Info);
      std::memcpy(section.Bits, from.Bits(), from.ImageBytes());
      FImpl->Install(std::move(section), from.Info);
    }
  } else {
    // Both hold the image until one of them writes; the source's canvas
    // no longer draws on it directly either.
    from.Deselect();
    FImpl->Install(from.Image, from.Info);
  }
  FPixelFormat = bitmap->FPixelFormat;
  FTransparent = bitmap->FTransparent;
  FTransparentMode = bitmap->FTransparentMode;
  FTransparentColor = bitmap->FTransparentColor;
  Changed();
}

void TBitmap::MoveFrom(TBitmap& source) {
  if (&source == this) return;
  TImpl& from = *source.FImpl;
  BITMAPINFO info = from.Info;
  std::shared_ptr<TSharedImage> image = from.Image;
  BITMAPINFO empty = info;
  empty.bmiHeader.biWidth = empty.bmiHeader.biHeight = 0;
  from.Install(nullptr, empty);
  source.Changed();
  FImpl->Install(std::move(image), info);
  FPixelFormat = source.FPixelFormat;
  FTransparent = source.FTransparent;
  FTransparentMode = source.FTransparentMode;
  FTransparentColor = source.FTransparentColor;
  Changed();
}

// ---- Handles, canvas and palette

TCanvas& TBitmap::Canvas() { return FImpl->Canvas; }

HBITMAP TBitmap::Handle() {
  PrepareToWrite();
  return FImpl->Section();
}

HBITMAP TBitmap::ReadOnlyHandle() const { return FImpl->Section(); }
bool TBitmap::HandleAllocated() const { return static_cast<bool>(FImpl->Image); }

void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap == FImpl->Section()) return;
  if (!bitmap) return CopyFrom(nullptr);
  TGdiOwner owner(bitmap);
  ReadClipboardData(CF_BITMAP, bitmap.Value, HPALETTE{});
}

HPALETTE TBitmap::CurrentPalette() const {
  if (FImpl->Palette || BitsPerPixel() > 8) return FImpl->Palette;
  LOGPALETTE logical;
  logical.palNumEntries = static_cast<WORD>(1 << BitsPerPixel());
  for (int i = 0; i < logical.palNumEntries; ++i) {
    const RGBQUAD& c = FImpl->Info.bmiColors[i];
    logical.palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  FImpl->Palette = CreatePalette(&logical);
  return FImpl->Palette;
}

void TBitmap::AdoptPalette(HPALETTE palette) {
  if (palette == FImpl->Palette) return;
  TGdiOwner owner(palette);
  if (palette && BitsPerPixel() <= 8) {
    BITMAPINFO info = FImpl->Info;
    PALETTEENTRY entries[256];
    UINT count = std::min<UINT>(GetPaletteEntries(palette, 0, 256, entries), 1u << BitsPerPixel());
    for (UINT i = 0; i < count; ++i)
      info.bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    if (FImpl->Image) {
      TNewSection section = FImpl->Create(info);
      std::memcpy(section.Bits, FImpl->Bits(), FImpl->ImageBytes());
      FImpl->Install(std::move(section), info);
    } else {
      FImpl->Info = info;
      FImpl->DropPalette();
    }
  } else {
    FImpl->DropPalette();
  }
  FImpl->Palette = HPALETTE(owner.Release());
  Changed();
}

// ---- Transparency and drawing

TColor TBitmap::TransparentColor() {
  if (FTransparentMode == TTransparentMode::tmFixed) return FTransparentColor;
  if (IsEmpty()) return clBlack;
  return static_cast<TColor>(PixelColor(0, ImageHeight() - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  FTransparentMode = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed();
}

void TBitmap::DrawOnCanvas(TCanvas& canvas, const RECT& rect) {
  if (IsEmpty()) return;
  HDC dest = canvas.Handle();
  if (!dest) return;
  if (!FImpl->Shared()) {
    FImpl->EnsureDC();
    return DrawFrom(FImpl->DC, dest, rect);
  }
  // A shared image is drawn from a context of its own that holds it for
  // this blit only, with the colours of the bitmap's context.
  std::shared_ptr<TSharedImage> image = FImpl->Image;
  std::lock_guard lock(image->Selection);
  TScopedMemoryDC source(HDC{}, image->Section());
  if (FImpl->DC) {
    SetBkColor(source.Get(), GetBkColor(FImpl->DC));
    SetTextColor(source.Get(), GetTextColor(FImpl->DC));
  }
  DrawFrom(source.Get(), dest, rect);
}

void TBitmap::DrawFrom(HDC src, HDC dest, const RECT& rect) {
  int width = ImageWidth(), height = ImageHeight();
  int destWidth = rect.right - rect.left, destHeight = rect.bottom - rect.top;
  int oldMode = SetStretchBltMode(dest, COLORONCOLOR);
  if (!Transparent()) {
    StretchBlt(dest, rect.left, rect.top, destWidth, destHeight, src, 0, 0, width, height, SRCCOPY);
  } else {
    // Mask: 1 where the pixel has the transparent colour, taken from a
    // 32-bit copy (a monochrome image would copy its bits into the mask
    // whatever the key). The copy gets black there, the destination black
    // elsewhere; OR lays one on the other.
    COLORREF key = ColorToRGB(TransparentColor());
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 32;
    TNewSection image = FImpl->Create(info);
    TScopedMemoryDC imageDC(src, image.Owner.Get());
    BitBlt(imageDC.Get(), 0, 0, width, height, src, 0, 0, SRCCOPY);

    TGdiOwner maskBitmap(CreateBitmap(width, height, 1, 1, nullptr));
    if (!maskBitmap.Get()) throw EOutOfResources(RtlText::SOutOfResources);
    TScopedMemoryDC mask(src, maskBitmap.Get());
    SetBkColor(imageDC.Get(), key);
    BitBlt(mask.Get(), 0, 0, width, height, imageDC.Get(), 0, 0, SRCCOPY);

    SetBkColor(imageDC.Get(), RGB(0, 0, 0));
    SetTextColor(imageDC.Get(), RGB(255, 255, 255));
    BitBlt(imageDC.Get(), 0, 0, width, height, mask.Get(), 0, 0, SRCAND);

    COLORREF destBack = SetBkColor(dest, RGB(255, 255, 255));
    COLORREF destText = SetTextColor(dest, RGB(0, 0, 0));
    StretchBlt(dest, rect.left, rect.top, destWidth, destHeight, mask.Get(), 0, 0, width, height, SRCAND);
    SetBkColor(dest, destBack);
    SetTextColor(dest, destText);
    StretchBlt(dest, rect.left, rect.top, destWidth, destHeight, imageDC.Get(), 0, 0, width, height, SRCPAINT);
  }
  if (oldMode) SetStretchBltMode(dest, oldMode);
}

// ---- Streams and clipboard

void TBitmap::ReadFromStream(TStream& stream) {
  FIncomplete = false;
  FIncomplete = !ReadBmpFile(*this, stream);
}
void TBitmap::WriteToStream(TStream& stream) { WriteBmpFile(stream, *this); }

void TBitmap::ReadClipboardData(TClipboardFormat format, THandle data, HPALETTE) {
  if (format != CF_BITMAP) throw EInvalidGraphic(RtlText::SUnknownClipboardFormat);
  HBITMAP handle(data);
  DIBSECTION description{};
  int got = GetObjectA(handle, sizeof description, &description);
  if (got <= 0) throw EInvalidGraphic(RtlText::SInvalidImage);
  const BITMAP& bm = description.dsBm;
  int bits = bm.bmBitsPixel * bm.bmPlanes;
  TPixelFormat pixelFormat = bits == 1    ? TPixelFormat::pf1bit
                             : bits == 4  ? TPixelFormat::pf4bit
                             : bits == 8  ? TPixelFormat::pf8bit
                             : bits == 24 ? TPixelFormat::pf24bit
                                          : TPixelFormat::pf32bit;
  if (bits == 16) {
    bool is565 = got >= static_cast<int>(sizeof description) && description.dsBmih.biCompression == BI_BITFIELDS &&
                 description.dsBitfields[1] == 0x07E0;
    pixelFormat = is565 ? TPixelFormat::pf16bit : TPixelFormat::pf15bit;
  }
  BITMAPINFO info = FormatInfo(pixelFormat);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = std::abs(bm.bmHeight);
  if (info.bmiHeader.biWidth <= 0 || info.bmiHeader.biHeight <= 0) return CopyFrom(nullptr);
  // The colour table comes with the rows, and a section's table is fixed
  // when it is made: read into memory first.
  uint64_t bytes = CheckedSize({RowBytesOf(info), static_cast<uint64_t>(info.bmiHeader.biHeight)});
  TZeroedBlock rows = AllocateZeroed(bytes);
  {
    TScopedMemoryDC dc(HDC{}, HGDIOBJ{});
    if (!GetDIBits(dc.Get(), handle, 0, static_cast<UINT>(info.bmiHeader.biHeight), rows.get(), &info, DIB_RGB_COLORS))
      throw EInvalidGraphic(RtlText::SInvalidImage);
  }
  info = Normalized(info);
  std::memcpy(NewImage(info), rows.get(), static_cast<size_t>(bytes));
}

void TBitmap::WriteClipboardData(TClipboardFormat& format, THandle& data, HPALETTE& palette) {
  format = CF_BITMAP;
  data = 0;
  palette = HPALETTE{};
  if (IsEmpty()) return;
  TNewSection copy = FImpl->Create(FImpl->Info);
  std::memcpy(copy.Bits, FImpl->Bits(), FImpl->ImageBytes());
  data = copy.Owner.Release().Value;
}
