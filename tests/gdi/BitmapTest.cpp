#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiTestHelpers.h"

namespace {

using BitmapTest = TGdiLeakCheck;

BITMAPINFO InfoOf(int width, int height, int bitsPerPixel) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  return info;
}

TEST_F(BitmapTest, SectionRowsArePaddedToFourBytesAndStartZeroed) {
  struct TCase {
    int Width, BitsPerPixel;
    LONG RowBytes;
  } cases[] = {{1, 1, 4},  {33, 1, 8},  {5, 4, 4},  {9, 4, 8},   {3, 8, 4},  {5, 8, 8},
               {3, 16, 8}, {3, 24, 12}, {1, 24, 4}, {4, 24, 12}, {3, 32, 12}};
  for (const TCase& c : cases) {
    BITMAPINFO info = InfoOf(c.Width, 7, c.BitsPerPixel);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_TRUE(bitmap) << c.Width << "x" << c.BitsPerPixel;
    DIBSECTION section;
    ASSERT_EQ(GetObjectA(bitmap, sizeof(section), &section), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(section.dsBm.bmWidthBytes, c.RowBytes) << c.Width << "x" << c.BitsPerPixel;
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBm.bmBitsPixel, c.BitsPerPixel);
    EXPECT_EQ(section.dsBmih.biSizeImage, static_cast<DWORD>(c.RowBytes * 7));
    std::vector<uint8_t> zero(c.RowBytes * 7, 0);
    EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0);
    BITMAP plain;
    EXPECT_EQ(GetObjectA(bitmap, sizeof(plain), &plain), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(plain.bmHeight, 7);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(BitmapTest, SectionsThatCannotBeHeldComeBackAsNone) {
  struct TCase {
    const char* What;
    LONG Width, Height;
    WORD Planes, BitsPerPixel;
    DWORD Compression;
  } cases[] = {
      {"zero width", 0, 1, 1, 24, BI_RGB},
      {"negative width", -4, 4, 1, 24, BI_RGB},
      {"zero height", 4, 0, 1, 24, BI_RGB},
      {"two planes", 4, 4, 2, 24, BI_RGB},
      {"2 bits per pixel", 4, 4, 1, 2, BI_RGB},
      {"RLE", 4, 4, 1, 8, BI_RLE8},
      {"bit fields at 24 bits", 4, 4, 1, 24, BI_BITFIELDS},
      {"larger than the machine", 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB},
      {"larger than the machine, top-down", 65535, -65535 * 30, 1, 24, BI_RGB},
      {"most negative height", 4, -0x7FFFFFFF - 1, 1, 24, BI_RGB},
  };
  for (const TCase& c : cases) {
    BITMAPINFO info = InfoOf(c.Width, c.Height, c.BitsPerPixel);
    info.bmiHeader.biPlanes = c.Planes;
    info.bmiHeader.biCompression = c.Compression;
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0)) << c.What;
    EXPECT_EQ(bits, nullptr) << c.What;
  }
  EXPECT_FALSE(CreateDIBSection(HDC{}, nullptr, DIB_RGB_COLORS, nullptr, 0, 0));
  BITMAPINFO info = InfoOf(4, 4, 24);
  EXPECT_FALSE(CreateDIBSection(HDC{}, &info, 7, nullptr, 0, 0)) << "unknown colour usage";
  info.bmiHeader.biSize = 12;
  EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, nullptr, 0, 0)) << "header size";
  info = InfoOf(4, 4, 16);
  info.bmiHeader.biCompression = BI_BITFIELDS;
  const DWORD badMasks[][3] = {
      {0, 0x3E0, 0x1F}, {0xF800, 0x0FE0, 0x1F}, {0x1F0000, 0x7E0, 0x1F}, {0xF00F, 0x7E0, 0x20}};
  for (const auto& masks : badMasks) {
    std::memcpy(info.bmiColors, masks, sizeof(masks));
    EXPECT_FALSE(CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, nullptr, 0, 0)) << std::hex << masks[0];
  }
}

TEST_F(BitmapTest, OrientationDecidesWhichMemoryRowIsTheTop) {
  for (bool topDown : {false, true}) {
    TTestSection section(2, 3, 24, {}, topDown);
    TTestSection target(2, 3, 32, {}, true);
    // Paint the top image row through the context, then look at memory.
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    RECT top{0, 0, 2, 1};
    FillRect(section.Dc, &top, brush);
    DeleteObject(brush);
    const uint8_t* memoryRow0 = static_cast<const uint8_t*>(section.Bits);
    const uint8_t* memoryRow2 = memoryRow0 + 2 * section.Stride();
    EXPECT_EQ((topDown ? memoryRow0 : memoryRow2)[2], 255) << topDown;
    EXPECT_EQ((topDown ? memoryRow2 : memoryRow0)[2], 0) << topDown;
    DIBSECTION description;
    ASSERT_EQ(GetObjectA(section.Bitmap, sizeof(description), &description), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(description.dsBm.bmHeight, 3);
    EXPECT_EQ(description.dsBmih.biHeight, topDown ? -3 : 3);
    ASSERT_TRUE(BitBlt(target.Dc, 0, 0, 2, 3, section.Dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(target.Pixel(1, 2), RGB(0, 0, 0));
  }
}

TEST_F(BitmapTest, CompatibleBitmapsFollowTheContext) {
  HDC dc = CreateCompatibleDC(HDC{});
  struct TCase {
    HDC Dc;
    int BitsPerPixel;
  };
  HBITMAP screen = CreateCompatibleBitmap(HDC{}, 5, 3);
  HBITMAP mono = CreateCompatibleBitmap(dc, 5, 3);
  TTestSection section(2, 2, 24);
  HBITMAP like24 = CreateCompatibleBitmap(section.Dc, 5, 3);
  for (auto [bitmap, bits] : {std::pair{screen, 32}, std::pair{mono, 1}, std::pair{like24, 24}}) {
    BITMAP description;
    ASSERT_TRUE(GetObjectA(bitmap, sizeof(description), &description));
    EXPECT_EQ(description.bmBitsPixel, bits);
    EXPECT_EQ(description.bmWidth, 5);
    EXPECT_EQ(description.bmHeight, 3);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_FALSE(CreateCompatibleBitmap(dc, 0, 3));
  EXPECT_FALSE(CreateCompatibleBitmap(dc, 3, -1));
  EXPECT_FALSE(CreateCompatibleBitmap(dc, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(CreateCompatibleBitmap(dc, 3, 3)) << "stale context";
}

TEST_F(BitmapTest, CreateBitmapTakesWordAlignedRows) {
  // 10 pixels at 1 bit: 2 bytes per row in device bitmap data.
  const uint8_t rows[] = {0xFF, 0xC0, 0x00, 0x00, 0xAA, 0x80};
  HBITMAP bitmap = CreateBitmap(10, 3, 1, 1, rows);
  ASSERT_TRUE(bitmap);
  BITMAP description;
  ASSERT_EQ(GetObjectA(bitmap, sizeof(description), &description), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(description.bmWidthBytes, 2);
  EXPECT_EQ(description.bmBits, nullptr);
  BITMAPINFO info = InfoOf(10, -3, 1);
  uint8_t bits[12] = {};
  ASSERT_EQ(GetDIBits(HDC{}, bitmap, 0, 3, bits, &info, DIB_RGB_COLORS), 3);
  const uint8_t expected[12] = {0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0xAA, 0x80, 0, 0};
  EXPECT_EQ(std::memcmp(bits, expected, 12), 0);
  EXPECT_EQ(ColorOf(info.bmiColors[0]), RGB(0, 0, 0));
  EXPECT_EQ(ColorOf(info.bmiColors[1]), RGB(255, 255, 255));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(CreateBitmap(4, 4, 2, 1, nullptr));
  EXPECT_FALSE(CreateBitmap(4, 4, 1, 3, nullptr));
  EXPECT_FALSE(CreateBitmap(-4, 4, 1, 1, nullptr));
}

// Colours every depth holds exactly (1 bit: only the first two).
const COLORREF Exact[] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),
                          RGB(0, 0, 255), RGB(255, 255, 0),   RGB(255, 0, 255), RGB(0, 255, 255)};

COLORREF PatternColor(int x, int y, int bitsPerPixel) {
  int count = bitsPerPixel == 1 ? 2 : 8;
  return Exact[(x * 3 + y * 5) % count];
}

TEST_F(BitmapTest, GetDIBitsRoundTripsThroughEveryDepthAndOrientation) {
  constexpr int Width = 7, Height = 3;  // odd width: every depth has fill bytes
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      TTestSection source(Width, Height, 24);
      for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) source.SetPixel(x, y, PatternColor(x, y, bits));
      BITMAPINFO info = InfoOf(Width, topDown ? -Height : Height, bits);
      ASSERT_EQ(GetDIBits(source.Dc, source.Bitmap, 0, Height, nullptr, &info, DIB_RGB_COLORS), Height);
      size_t stride = DibRowBytes(Width, bits);
      EXPECT_EQ(info.bmiHeader.biSizeImage, stride * Height) << bits;
      std::vector<uint8_t> pixels(stride * Height, 0xEE);
      ASSERT_EQ(GetDIBits(source.Dc, source.Bitmap, 0, Height, pixels.data(), &info, DIB_RGB_COLORS), Height);

      // Back through SetDIBits into a fresh 24-bit section ...
      TTestSection back(Width, Height, 24);
      ASSERT_EQ(SetDIBits(back.Dc, back.Bitmap, 0, Height, pixels.data(), &info, DIB_RGB_COLORS), Height);
      // ... and through a section of that depth with the table GetDIBits gave.
      std::vector<RGBQUAD> table(info.bmiColors, info.bmiColors + (bits <= 8 ? 1 << bits : 0));
      TTestSection sameDepth(Width, Height, bits, table, topDown);
      std::memcpy(sameDepth.Bits, pixels.data(), pixels.size());
      TTestSection viaBlt(Width, Height, 32, {}, true);
      ASSERT_TRUE(BitBlt(viaBlt.Dc, 0, 0, Width, Height, sameDepth.Dc, 0, 0, SRCCOPY));
      for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
          EXPECT_EQ(back.Pixel(x, y), PatternColor(x, y, bits)) << bits << " bits, top-down " << topDown;
          EXPECT_EQ(viaBlt.Pixel(x, y), PatternColor(x, y, bits)) << bits << " bits, top-down " << topDown;
        }
      }
    }
  }
}

TEST_F(BitmapTest, ThirtyTwoBitRowsReadAsTwentyFourBitsKeepTheirColours) {
  // Widths around the four pixels the conversion packs at a time; the
  // fourth byte of each pixel holds a value that must not leak through.
  for (int width = 1; width <= 9; ++width) {
    TTestSection source(width, 2, 32);
    auto* bytes = static_cast<uint8_t*>(source.Bits);
    for (size_t i = 0; i < source.Stride() * 2; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 7);
    BITMAPINFO info = InfoOf(width, 2, 24);
    size_t stride = DibRowBytes(width, 24);
    std::vector<uint8_t> pixels(stride * 2, 0xEE);
    ASSERT_EQ(GetDIBits(HDC{}, source.Bitmap, 0, 2, pixels.data(), &info, DIB_RGB_COLORS), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(pixels[y * stride + 3 * x + c], bytes[y * source.Stride() + 4 * x + c])
              << "width " << width << ", pixel " << x << ", " << y << ", byte " << c;
  }
}

TEST_F(BitmapTest, GetDIBitsPacksPixelsInTheStandardLayout) {
  TTestSection source(3, 2, 24);
  const COLORREF top[3] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)};
  for (int x = 0; x < 3; ++x) source.SetPixel(x, 0, top[x]);
  for (int x = 0; x < 3; ++x) source.SetPixel(x, 1, RGB(0x10, 0x20, 0x30));
  struct TCase {
    int Bits;
    std::vector<uint8_t> BottomRow, TopRow;  // first memory row is the bottom
  } cases[] = {
      {1, {0x00, 0, 0, 0}, {0xA0, 0, 0, 0}},
      {16, {0x86, 0x08, 0x86, 0x08, 0x86, 0x08, 0, 0}, {0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x7F, 0, 0}},
      {24,
       {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
      {32,
       {0x30, 0x20, 0x10, 0, 0x30, 0x20, 0x10, 0, 0x30, 0x20, 0x10, 0},
       {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}},
  };
  for (const TCase& c : cases) {
    BITMAPINFO info = InfoOf(3, 2, c.Bits);
    std::vector<uint8_t> pixels(c.BottomRow.size() * 2, 0xEE);
    ASSERT_EQ(GetDIBits(HDC{}, source.Bitmap, 0, 2, pixels.data(), &info, DIB_RGB_COLORS), 2);
    std::vector<uint8_t> bottom(pixels.begin(), pixels.begin() + c.BottomRow.size());
    std::vector<uint8_t> upper(pixels.begin() + c.BottomRow.size(), pixels.end());
    std::vector<uint8_t> expectedBottom = c.BottomRow, expectedTop = c.TopRow;
    if (c.Bits == 1) {
      // Only the first byte holds pixels; the fill bits are the caller's.
      bottom.resize(1), upper.resize(1), expectedBottom.resize(1), expectedTop.resize(1);
    }
    EXPECT_EQ(bottom, expectedBottom) << c.Bits;
    EXPECT_EQ(upper, expectedTop) << c.Bits;
  }
  // 4 bits: the first pixel in the high nibble, indices into the given table.
  BITMAPINFO info = InfoOf(3, -2, 4);
  uint8_t pixels[8] = {};
  ASSERT_EQ(GetDIBits(HDC{}, source.Bitmap, 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
  int white = pixels[0] >> 4, black = pixels[0] & 0xF;
  EXPECT_EQ(ColorOf(info.bmiColors[white]), RGB(255, 255, 255));
  EXPECT_EQ(ColorOf(info.bmiColors[black]), RGB(0, 0, 0));
  EXPECT_EQ(pixels[1] >> 4, white);
}

TEST_F(BitmapTest, GetDIBitsGivesABitmapItsOwnColourTable) {
  // Duplicate entries: only the bitmap's own indices keep them apart.
  std::vector<RGBQUAD> table(16);
  table[3] = {10, 20, 30, 0};
  table[7] = {10, 20, 30, 0};
  table[9] = {200, 100, 0, 0};
  TTestSection section(4, 1, 4, table);
  static_cast<uint8_t*>(section.Bits)[0] = 0x37;
  static_cast<uint8_t*>(section.Bits)[1] = 0x90;
  BITMAPINFO info = InfoOf(4, 1, 4);
  uint8_t pixels[4] = {};
  ASSERT_EQ(GetDIBits(section.Dc, section.Bitmap, 0, 1, pixels, &info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(pixels[0], 0x37);
  EXPECT_EQ(pixels[1], 0x90);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ColorOf(info.bmiColors[i]), ColorOf(table[i])) << i;
  // Asked for 8 bits, the 16 entries still fit and come first.
  BITMAPINFO wide = InfoOf(4, 1, 8);
  ASSERT_EQ(GetDIBits(section.Dc, section.Bitmap, 0, 1, pixels, &wide, DIB_RGB_COLORS), 1);
  EXPECT_EQ(ColorOf(wide.bmiColors[pixels[2]]), RGB(0, 100, 200));
  EXPECT_EQ(pixels[0], 3);
}

TEST_F(BitmapTest, GetDIBitsWithoutBitsFillsTheHeader) {
  TTestSection section(5, 4, 24);
  BITMAPINFO info{};
  ASSERT_NE(GetDIBits(section.Dc, section.Bitmap, 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 5);
  EXPECT_EQ(info.bmiHeader.biHeight, 4);
  EXPECT_EQ(info.bmiHeader.biBitCount, 24);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 16u * 4);
  BITMAPINFO mono = InfoOf(5, 4, 1);
  ASSERT_NE(GetDIBits(section.Dc, section.Bitmap, 0, 4, nullptr, &mono, DIB_RGB_COLORS), 0);
  EXPECT_EQ(mono.bmiHeader.biSizeImage, 16u);
  EXPECT_EQ(ColorOf(mono.bmiColors[1]), RGB(255, 255, 255));
}

TEST_F(BitmapTest, ScanLinesCountFromTheBottomOfABottomUpImage) {
  TTestSection source(1, 3, 24);
  for (int y = 0; y < 3; ++y) source.SetPixel(0, y, RGB(y * 10, 0, 0));
  for (bool topDown : {false, true}) {
    BITMAPINFO info = InfoOf(1, topDown ? -3 : 3, 24);
    uint8_t row[4] = {};
    ASSERT_EQ(GetDIBits(HDC{}, source.Bitmap, 0, 1, row, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(row[2], topDown ? 0 : 20) << topDown;
    EXPECT_EQ(GetDIBits(HDC{}, source.Bitmap, 2, 5, row, &info, DIB_RGB_COLORS), 1) << "clipped to the image";
    EXPECT_EQ(row[2], topDown ? 20 : 0) << topDown;
    EXPECT_EQ(GetDIBits(HDC{}, source.Bitmap, 3, 1, row, &info, DIB_RGB_COLORS), 0);
  }
}

TEST_F(BitmapTest, CreateDIBitmapInitialisesACompatibleBitmap) {
  TTestSection like(1, 1, 24);
  BITMAPINFO info = InfoOf(2, 2, 8);
  info.bmiHeader.biClrUsed = 2;
  info.bmiColors[0] = {0, 0, 255, 0};
  info.bmiColors[1] = {0, 255, 0, 0};
  const uint8_t pixels[8] = {0, 1, 0, 0, 1, 1, 0, 0};  // bottom row, then top row
  HBITMAP bitmap = CreateDIBitmap(like.Dc, &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS);
  ASSERT_TRUE(bitmap);
  BITMAP description;
  GetObjectA(bitmap, sizeof(description), &description);
  EXPECT_EQ(description.bmBitsPixel, 24);
  BITMAPINFO out = InfoOf(2, -2, 24);
  uint8_t read[16] = {};
  ASSERT_EQ(GetDIBits(HDC{}, bitmap, 0, 2, read, &out, DIB_RGB_COLORS), 2);
  EXPECT_EQ(read[2], 0);  // top row: green, green
  EXPECT_EQ(read[1], 255);
  EXPECT_EQ(read[8 + 2], 255);  // bottom row: red, green
  EXPECT_EQ(read[8 + 4], 255);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(CreateDIBitmap(like.Dc, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS));
  EXPECT_FALSE(CreateDIBitmap(like.Dc, &info.bmiHeader, CBM_INIT, nullptr, &info, DIB_RGB_COLORS));
  HBITMAP blank = CreateDIBitmap(like.Dc, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
  EXPECT_TRUE(blank);
  EXPECT_TRUE(DeleteObject(blank));
}

TEST_F(BitmapTest, DibCallsRefuseBadArguments) {
  TTestSection section(4, 4, 24);
  HBITMAP stale = CreateBitmap(2, 2, 1, 1, nullptr);
  DeleteObject(stale);
  BITMAPINFO info = InfoOf(4, 4, 24);
  uint8_t pixels[64] = {};
  EXPECT_EQ(GetDIBits(HDC{}, stale, 0, 4, pixels, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(HDC{}, HBITMAP{section.Dc.Value}, 0, 4, pixels, &info, DIB_RGB_COLORS), 0) << "not a bitmap";
  EXPECT_EQ(GetDIBits(HDC{}, section.Bitmap, 0, 4, pixels, nullptr, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(HDC{}, section.Bitmap, 0, 4, pixels, &info, 5), 0);
  EXPECT_EQ(SetDIBits(HDC{}, stale, 0, 4, pixels, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(HDC{}, section.Bitmap, 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
  for (LONG width : {0, -1, 0x7FFFFFFF}) {
    BITMAPINFO bad = InfoOf(width, 4, 24);
    EXPECT_EQ(GetDIBits(HDC{}, section.Bitmap, 0, 4, pixels, &bad, DIB_RGB_COLORS), 0) << width;
    EXPECT_EQ(SetDIBits(HDC{}, section.Bitmap, 0, 4, pixels, &bad, DIB_RGB_COLORS), 0) << width;
  }
  BITMAPINFO rle = InfoOf(4, 4, 8);
  rle.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(SetDIBits(HDC{}, section.Bitmap, 0, 4, pixels, &rle, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetObjectA(stale, sizeof(BITMAP), pixels), 0);
  EXPECT_EQ(GetObjectA(section.Bitmap, 4, pixels), 0) << "too small for the description";
  EXPECT_EQ(GetObjectA(section.Bitmap, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
}

TEST_F(BitmapTest, BitFieldSectionsKeepTheirMasks) {
  BITMAPINFO info = InfoOf(2, -1, 16);
  info.bmiHeader.biCompression = BI_BITFIELDS;
  const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(info.bmiColors, masks565, sizeof(masks565));
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_TRUE(section);
  DIBSECTION description;
  ASSERT_EQ(GetObjectA(section, sizeof(description), &description), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(description.dsBitfields[0], 0xF800u);
  EXPECT_EQ(description.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(description.dsBmih.biCompression, BI_BITFIELDS);
  // Pixel 0: green at full 6-bit strength; pixel 1: red 1 of 31.
  const uint16_t pixels[2] = {0x07E0, 0x0800};
  std::memcpy(bits, pixels, sizeof(pixels));
  BITMAPINFO out = InfoOf(2, -1, 24);
  uint8_t rgb[8] = {};
  ASSERT_EQ(GetDIBits(HDC{}, section, 0, 1, rgb, &out, DIB_RGB_COLORS), 1);
  EXPECT_EQ(rgb[1], 255);
  EXPECT_EQ(rgb[2], 0);
  EXPECT_EQ(rgb[5], 8);
  // The default 16-bit format is 5-5-5.
  BITMAPINFO rgb555 = InfoOf(1, 1, 16);
  HBITMAP plain = CreateDIBSection(HDC{}, &rgb555, DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_TRUE(plain);
  ASSERT_EQ(GetObjectA(plain, sizeof(description), &description), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(description.dsBitfields[0], 0x7C00u);
  EXPECT_EQ(description.dsBitfields[2], 0x001Fu);
  EXPECT_TRUE(DeleteObject(plain));
  EXPECT_TRUE(DeleteObject(section));
}

}  // namespace
