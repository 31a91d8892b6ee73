#pragma once
// Small owners and builders shared by the GDI tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

inline COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// A memory context with a section selected, released at the end of a test.
struct TTestSection {
  HDC Dc;
  HBITMAP Bitmap;
  HGDIOBJ Previous;
  void* Bits = nullptr;
  BITMAPINFO Info{};

  TTestSection(int width, int height, int bitsPerPixel, std::vector<RGBQUAD> colors = {}, bool topDown = false) {
    Info.bmiHeader.biWidth = width;
    Info.bmiHeader.biHeight = topDown ? -height : height;
    Info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    Info.bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) Info.bmiColors[i] = colors[i];
    Dc = CreateCompatibleDC(HDC{});
    Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, 0, 0);
    Previous = SelectObject(Dc, Bitmap);
  }
  ~TTestSection() {
    SelectObject(Dc, Previous);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  TTestSection(const TTestSection&) = delete;
  TTestSection& operator=(const TTestSection&) = delete;

  int Width() const { return Info.bmiHeader.biWidth; }
  int Height() const { return std::abs(Info.bmiHeader.biHeight); }
  size_t Stride() const { return DibRowBytes(Width(), Info.bmiHeader.biBitCount); }
  // Row y counted from the top of the image.
  uint8_t* Row(int y) const {
    bool topDown = Info.bmiHeader.biHeight < 0;
    return static_cast<uint8_t*>(Bits) + Stride() * (topDown ? y : Height() - 1 - y);
  }
  // 24 and 32 bits per pixel: the pixel as a colour value.
  COLORREF Pixel(int x, int y) const {
    int bytes = Info.bmiHeader.biBitCount / 8;
    const uint8_t* p = Row(y) + x * bytes;
    return RGB(p[2], p[1], p[0]);
  }
  void SetPixel(int x, int y, COLORREF c) const {
    int bytes = Info.bmiHeader.biBitCount / 8;
    uint8_t* p = Row(y) + x * bytes;
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
};

// Checks at the end of a test that every handle it made was released.
class TGdiLeakCheck : public ::testing::Test {
 protected:
  void SetUp() override { FStart = GdiLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(GdiLiveObjectCount(), FStart) << "GDI objects leaked"; }

 private:
  int FStart = 0;
};
