#include "platform/graphics/BmpFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS: four masks after the header
constexpr uint32_t kOs2Huffman = 3;      // what BI_BITFIELDS means in an OS/2 header
constexpr uint32_t kOs2Rle24 = 4;

// Images this large must bring at least a thousandth of their bytes: a few
// bytes declaring gigabytes of pixels are refused rather than allocated.
constexpr uint64_t kSparseLimit = uint64_t{64} << 20;
constexpr uint64_t kMaxExpansion = 1024;

[[noreturn]] void Invalid() { throw EInvalidGraphic(RtlText::SInvalidBitmap); }
[[noreturn]] void ShortData() { throw EReadError(RtlText::SReadError); }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool IsWindowsHeaderSize(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

void SetNibble(uint8_t* row, int64_t x, uint8_t value) {
  uint8_t& b = row[x / 2];
  b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (value << 4));
}

uint8_t ScaleChannel(uint32_t pixel, uint32_t mask, int shift, uint32_t max) {
  if (!max) return 0;
  uint64_t v = (pixel & mask) >> shift;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// The colour-table or mask entries that follow a writer's 40-byte header.
size_t TableEntries(const BITMAPINFOHEADER& h) {
  if (h.biBitCount <= 8) return size_t{1} << h.biBitCount;
  return h.biCompression == BI_BITFIELDS ? 3 : 0;
}

std::vector<uint8_t> DibHeaderBytes(const BITMAPINFO& info) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  uint64_t height = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
  uint64_t imageBytes = DibRowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount) * height;
  size_t entries = TableEntries(h);
  std::vector<uint8_t> out;
  out.reserve(kInfoHeaderSize + entries * 4);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(h.biWidth));
  Put32(out, static_cast<uint32_t>(h.biHeight));
  Put16(out, 1);
  Put16(out, h.biBitCount);
  Put32(out, h.biCompression);
  Put32(out, static_cast<uint32_t>(std::min<uint64_t>(imageBytes, UINT32_MAX)));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, h.biBitCount <= 8 ? static_cast<uint32_t>(entries) : 0);
  Put32(out, 0);
  for (size_t i = 0; i < entries; ++i) {
    const RGBQUAD& c = info.bmiColors[i];
    out.insert(out.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, h.biBitCount <= 8 ? uint8_t{0} : c.rgbReserved});
  }
  return out;
}

uint64_t ImageBytes(const BITMAPINFO& info) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  uint64_t height = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
  return CheckedSize({DibRowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount), height});
}

}  // namespace

// ---- TDibReader

TDibReader::TDibReader(const uint8_t* data, size_t size, size_t bitsOffset, int rows)
    : FData(data), FSize(size), FBitsOffset(bitsOffset), FRowsOverride(rows) {
  ReadHeader();
  size_t tableOffset = FHeaderSize;
  ReadMasks(tableOffset);
  ReadColorTable(tableOffset);
  ChooseTarget();
}

void TDibReader::ReadHeader() {
  if (FSize < 4) ShortData();
  FHeaderSize = U32(FData);
  unsigned planes = 0;
  if (FHeaderSize == kCoreHeaderSize) {
    if (FSize < kCoreHeaderSize) ShortData();
    FCore = true;
    FWidth = U16(FData + 4);
    FHeight = U16(FData + 6);
    planes = U16(FData + 8);
    FBitCount = U16(FData + 10);
  } else if (IsWindowsHeaderSize(FHeaderSize) || (FHeaderSize >= 16 && FHeaderSize <= 64)) {
    if (FSize < FHeaderSize) ShortData();
    FOs2 = !IsWindowsHeaderSize(FHeaderSize);
    FWidth = I32(FData + 4);
    FHeight = I32(FData + 8);
    planes = U16(FData + 12);
    FBitCount = U16(FData + 14);
    // Shorter OS/2 headers leave the later fields at zero.
    if (FHeaderSize >= 20) FCompression = U32(FData + 16);
    if (FHeaderSize >= 36) FColorsUsed = U32(FData + 32);
  } else {
    Invalid();
  }
  if (planes != 1 || FWidth <= 0 || FHeight == 0) Invalid();
  FTopDown = FHeight < 0;
  if (FTopDown) FHeight = -FHeight;
  if (FHeight > INT32_MAX) Invalid();
  if (FRowsOverride > 0) FHeight = FRowsOverride;

  bool bitsOk = false;
  switch (FCompression) {
    case BI_RGB:
      bitsOk = FBitCount == 1 || FBitCount == 2 || FBitCount == 4 || FBitCount == 8 || FBitCount == 16 ||
               FBitCount == 24 || FBitCount == 32;
      break;
    case BI_RLE8:
      bitsOk = FBitCount == 8 && !FTopDown;
      break;
    case BI_RLE4:
      bitsOk = FBitCount == 4 && !FTopDown;
      break;
    case BI_BITFIELDS:
    case kAlphaBitFields:
      bitsOk = !FOs2 && (FBitCount == 16 || FBitCount == 32);
      break;
    default:
      break;
  }
  if (FOs2 && (FCompression == kOs2Huffman || FCompression == kOs2Rle24)) bitsOk = false;
  if (!bitsOk) Invalid();
}

void TDibReader::ReadMasks(size_t& tableOffset) {
  if (FCompression == BI_RGB) {
    if (FBitCount == 16) FMasks[0].Mask = 0x7C00, FMasks[1].Mask = 0x03E0, FMasks[2].Mask = 0x001F;
    if (FBitCount >= 24) FMasks[0].Mask = 0xFF0000, FMasks[1].Mask = 0xFF00, FMasks[2].Mask = 0xFF;
  } else if (FCompression == BI_BITFIELDS || FCompression == kAlphaBitFields) {
    int count = FCompression == kAlphaBitFields ? 4 : 3;
    if (FHeaderSize >= 52) {
      for (int i = 0; i < 3; ++i) FMasks[i].Mask = U32(FData + 40 + 4 * i);
      if (FHeaderSize >= 56) FMasks[3].Mask = U32(FData + 52);
    } else {
      // A 40-byte header is followed by the masks.
      if (FSize < FHeaderSize + 4u * count) ShortData();
      for (int i = 0; i < count; ++i) FMasks[i].Mask = U32(FData + FHeaderSize + 4 * i);
      tableOffset += 4u * count;
    }
  } else {
    return;
  }
  uint32_t pixelBits = FBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) {
    TMask& m = FMasks[i];
    m.Mask &= pixelBits;
    if (!m.Mask) {
      if (i < 3 && FBitCount >= 16) Invalid();  // a colour channel without bits
      continue;
    }
    m.Shift = std::countr_zero(m.Mask);
    m.Max = m.Mask >> m.Shift;
  }
}

void TDibReader::ReadColorTable(size_t tableOffset) {
  size_t entrySize = FCore ? 3 : 4;
  size_t count = 0;
  if (FBitCount <= 8) {
    size_t full = size_t{1} << FBitCount;
    if (FColorsUsed > 256) Invalid();
    count = FColorsUsed ? std::min<size_t>(FColorsUsed, full) : full;
    // Some writers store a shorter table; the pixel offset tells.
    if (FBitsOffset >= tableOffset) count = std::min(count, (FBitsOffset - tableOffset) / entrySize);
  } else if (!FBitsOffset) {
    if (FColorsUsed > FSize / entrySize) ShortData();
    count = FColorsUsed;
  }
  size_t tableEnd = tableOffset + count * entrySize;
  if (tableEnd > FSize) ShortData();
  for (size_t i = 0; FBitCount <= 8 && i < count; ++i) {
    const uint8_t* e = FData + tableOffset + i * entrySize;
    FTarget.bmiColors[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  if (FBitsOffset < tableOffset) FBitsOffset = tableEnd;
  FBitsOffset = std::min(FBitsOffset, FSize);
}

void TDibReader::ChooseTarget() {
  BITMAPINFOHEADER& t = FTarget.bmiHeader;
  t.biCompression = BI_RGB;
  t.biBitCount = static_cast<WORD>(FBitCount);
  FKind = FCompression == BI_RLE8 ? TKind::Rle8 : FCompression == BI_RLE4 ? TKind::Rle4 : TKind::Copy;
  if (FBitCount == 2) {
    t.biBitCount = 4;
    FKind = TKind::Expand2;
  } else if (FBitCount == 16) {
    auto is = [this](uint32_t r, uint32_t g, uint32_t b) {
      return FMasks[0].Mask == r && FMasks[1].Mask == g && FMasks[2].Mask == b && !FMasks[3].Mask;
    };
    if (is(0xF800, 0x07E0, 0x001F)) {
      t.biCompression = BI_BITFIELDS;
      const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(FTarget.bmiColors, masks, sizeof masks);
    } else if (!is(0x7C00, 0x03E0, 0x001F)) {
      FKind = TKind::BitFields;
      t.biBitCount = FMasks[3].Mask ? 32 : 24;
    }
  } else if (FBitCount == 32) {
    bool standard = FMasks[0].Mask == 0xFF0000 && FMasks[1].Mask == 0xFF00 && FMasks[2].Mask == 0xFF &&
                    (FMasks[3].Mask == 0 || FMasks[3].Mask == 0xFF000000u);
    if (!standard) FKind = TKind::BitFields;
  }
  t.biWidth = static_cast<LONG>(FWidth);
  t.biHeight = static_cast<LONG>(FHeight);
  FTargetBytes =
      CheckedSize({DibRowBytes(static_cast<uint64_t>(FWidth), t.biBitCount), static_cast<uint64_t>(FHeight)});
  uint64_t available = FSize - FBitsOffset;
  if (FTargetBytes > kSparseLimit && available < FTargetBytes / kMaxExpansion) Invalid();
  CheckImagePixels(static_cast<uint64_t>(FWidth), static_cast<uint64_t>(FHeight));
}

bool TDibReader::Decode(uint8_t* bits) const {
  return FKind == TKind::Rle8 || FKind == TKind::Rle4 ? DecodeRle(bits) : DecodeRows(bits);
}

bool TDibReader::DecodeRows(uint8_t* bits) const {
  uint64_t srcRow = SourceRowBytes();
  uint64_t destRow = DibRowBytes(static_cast<uint64_t>(FWidth), FTarget.bmiHeader.biBitCount);
  for (int64_t r = 0; r < FHeight; ++r) {
    uint64_t offset = FBitsOffset + static_cast<uint64_t>(r) * srcRow;
    if (offset >= FSize) break;
    size_t available = static_cast<size_t>(std::min<uint64_t>(srcRow, FSize - offset));
    int64_t destIndex = FTopDown ? FHeight - 1 - r : r;
    ConvertRow(FData + offset, available, bits + static_cast<uint64_t>(destIndex) * destRow);
  }
  // Writers that leave out the last row's padding still give every pixel.
  const uint64_t lastRowBytes = (static_cast<uint64_t>(FWidth) * static_cast<uint64_t>(FBitCount) + 7) / 8;
  return FHeight == 0 || FBitsOffset + static_cast<uint64_t>(FHeight - 1) * srcRow + lastRowBytes <= FSize;
}

void TDibReader::ConvertRow(const uint8_t* src, size_t available, uint8_t* dest) const {
  switch (FKind) {
    case TKind::Copy:
      std::memcpy(dest, src, available);
      break;
    case TKind::Expand2:
      for (int64_t x = 0; x < FWidth && static_cast<size_t>(x / 4) < available; ++x)
        SetNibble(dest, x, (src[x / 4] >> (6 - 2 * (x % 4))) & 3);
      break;
    case TKind::BitFields: {
      size_t srcBytes = FBitCount / 8;
      size_t destBytes = FTarget.bmiHeader.biBitCount / 8;
      for (int64_t x = 0; x < FWidth && static_cast<size_t>(x + 1) * srcBytes <= available; ++x) {
        const uint8_t* p = src + x * srcBytes;
        uint32_t pixel = srcBytes == 2 ? U16(p) : U32(p);
        uint8_t* d = dest + x * destBytes;
        d[0] = ScaleChannel(pixel, FMasks[2].Mask, FMasks[2].Shift, FMasks[2].Max);
        d[1] = ScaleChannel(pixel, FMasks[1].Mask, FMasks[1].Shift, FMasks[1].Max);
        d[2] = ScaleChannel(pixel, FMasks[0].Mask, FMasks[0].Shift, FMasks[0].Max);
        if (destBytes == 4) d[3] = ScaleChannel(pixel, FMasks[3].Mask, FMasks[3].Shift, FMasks[3].Max);
      }
      break;
    }
    default:
      break;
  }
}

// Run-length data: pairs (count, value), or an escape (0, code): 0 ends the
// row, 1 ends the image, 2 moves by the next two bytes, 3 or more starts that
// many literal pixels padded to 16 bits. Pixels outside the image are dropped
// and a move below the last row ends the decoding. Data that ends before the
// end code and before the last row leaves the image incomplete.
bool TDibReader::DecodeRle(uint8_t* bits) const {
  const bool four = FKind == TKind::Rle4;
  const uint64_t destRow = DibRowBytes(static_cast<uint64_t>(FWidth), FTarget.bmiHeader.biBitCount);
  int64_t x = 0, y = 0;
  auto put = [&](int64_t px, uint8_t value) {
    if (px >= FWidth) return;
    uint8_t* row = bits + static_cast<uint64_t>(y) * destRow;
    if (four)
      SetNibble(row, px, value);
    else
      row[px] = value;
  };
  size_t pos = FBitsOffset;
  while (pos + 2 <= FSize && y < FHeight) {
    uint8_t count = FData[pos], value = FData[pos + 1];
    pos += 2;
    if (count) {
      for (int i = 0; i < count && x + i < FWidth; ++i)
        put(x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      x += count;
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (pos + 2 > FSize) return false;
      x += FData[pos];
      y += FData[pos + 1];
      pos += 2;
    } else {
      size_t bytes = four ? (value + 1u) / 2 : value;
      for (int i = 0; i < value && x + i < FWidth; ++i) {
        size_t at = pos + (four ? i / 2 : i);
        if (at >= FSize) break;
        put(x + i, four ? ((i & 1) ? FData[at] & 0x0F : FData[at] >> 4) : FData[at]);
      }
      x += value;
      pos += bytes + (bytes & 1);
    }
  }
  return y >= FHeight;
}

// ---- Files and packed DIBs

bool ReadBmpFile(TBitmap& bitmap, TStream& stream) {
  int64_t remaining = stream.Remaining();
  if (remaining == 0) {
    bitmap.CopyFrom(nullptr);
    return true;
  }
  uint8_t fileHeader[kFileHeaderSize];
  stream.ReadBuffer(fileHeader, sizeof fileHeader);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') Invalid();
  uint32_t bitsOffset = U32(fileHeader + 10);
  uint64_t size = CheckedSize({static_cast<uint64_t>(remaining) - kFileHeaderSize});
  TZeroedBlock data = AllocateZeroed(size);
  size_t got = static_cast<size_t>(stream.Read(data.get(), static_cast<int64_t>(size)));
  TDibReader reader(data.get(), got, bitsOffset > kFileHeaderSize ? bitsOffset - kFileHeaderSize : 0);
  return reader.Decode(bitmap.NewImage(reader.Target()));
}

void ReadPackedDib(TBitmap& bitmap, const uint8_t* data, size_t size) {
  TDibReader reader(data, size);
  reader.Decode(bitmap.NewImage(reader.Target()));
}

void WriteBmpFile(TStream& stream, const BITMAPINFO& info, const void* bits) {
  std::vector<uint8_t> header = DibHeaderBytes(info);
  uint64_t imageBytes = ImageBytes(info);
  uint64_t offBits = kFileHeaderSize + header.size();
  uint64_t fileSize = offBits + imageBytes;
  std::vector<uint8_t> fileHeader;
  fileHeader.reserve(kFileHeaderSize);
  fileHeader.push_back('B');
  fileHeader.push_back('M');
  Put32(fileHeader, static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX)));
  Put32(fileHeader, 0);
  Put32(fileHeader, static_cast<uint32_t>(offBits));
  stream.WriteBuffer(fileHeader.data(), static_cast<int64_t>(fileHeader.size()));
  stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  stream.WriteBuffer(bits, static_cast<int64_t>(imageBytes));
}

std::vector<uint8_t> MakePackedDib(const BITMAPINFO& info, const void* bits) {
  std::vector<uint8_t> out = DibHeaderBytes(info);
  uint64_t imageBytes = ImageBytes(info);
  size_t headerBytes = out.size();
  out.resize(static_cast<size_t>(CheckedAdd(headerBytes, imageBytes)));
  std::memcpy(out.data() + headerBytes, bits, static_cast<size_t>(imageBytes));
  return out;
}

void WriteBmpFile(TStream& stream, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  WriteBmpFile(stream, bitmap.DibInfo(), bitmap.ReadOnlyBits());
}

std::vector<uint8_t> MakePackedDib(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  return MakePackedDib(bitmap.DibInfo(), bitmap.ReadOnlyBits());
}
