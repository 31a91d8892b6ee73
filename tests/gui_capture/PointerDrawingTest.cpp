// The capture's steps where the screen has more pixels than its coordinates
// (an output a compositor scales), and the pointer found between two copies
// of a place, against a desktop of fixed pixels.
#include <gtest/gtest.h>

#include <memory>

#include "capture/CaptureSteps.h"
#include "capture/PointerDrawing.h"
#include "platform/desktop/DesktopBackend.h"

namespace {

constexpr uint32_t Red = 0xFF0000;

uint32_t Pattern(int x, int y) { return uint32_t((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | 0x40; }

uint32_t PixelAt(TBitmap& bitmap, int x, int y) {
  const int bytes = bitmap.BitsPerPixel() / 8;
  const auto* p = static_cast<const uint8_t*>(bitmap.ScanLine(y)) + x * bytes;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class TPatternSurface : public TDeviceSurface {
 public:
  TPatternSurface(int width, int height) : FWidth(width), FHeight(height) {}
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override {
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const uint32_t c = Pattern(x + col, y + row);
        uint8_t* p = bgrx + row * stride + col * 4;
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 0;
      }
  }

 private:
  int FWidth, FHeight;
};

// One window of 40 x 30 at (300, 200) on a screen of Scale device pixels
// per coordinate, the pointer a red block of 3 x 3 with its hotspot in the
// middle, at (310, 210).
class TScaledDesktop : public TDesktopBackend {
 public:
  explicit TScaledDesktop(int scale) : FScale(scale) {}
  HWND WindowFromPoint(POINT) override { return Window; }
  HWND DesktopWindow() override { return HWND(1); }
  bool WindowRect(HWND window, RECT& rect) override {
    rect = Rect;
    return window == Window;
  }
  bool Activate(HWND) override { return true; }
  bool Raise(HWND) override { return true; }
  SIZE PixelSize(const RECT& rect) override {
    return SIZE{(rect.right - rect.left) * FScale, (rect.bottom - rect.top) * FScale};
  }
  std::unique_ptr<TDeviceSurface> WindowSurface(HWND window) override {
    if (!(window == Window)) return nullptr;
    const SIZE size = PixelSize(Rect);
    return std::make_unique<TPatternSurface>(size.cx, size.cy);
  }
  std::optional<TPointerImage> PointerImage() override {
    TPointerImage pointer;
    pointer.Position = POINT{310, 210};
    pointer.Hotspot = POINT{1, 1};
    pointer.Width = pointer.Height = 3;
    pointer.Pixels.assign(9, 0xFF000000 | Red);
    return pointer;
  }

  static inline const HWND Window = HWND(0x1234);
  static inline const RECT Rect{300, 200, 340, 230};

 private:
  LONG FScale;
};

class PointerDrawingTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDesktopBackend(nullptr); }
};

// The image has the screen's pixels, and the pointer's hotspot lands where
// its place in coordinates lies in them.
TEST_F(PointerDrawingTest, ACaptureHasTheScreensPixelsWithThePointerAtItsPlace) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    SetDesktopBackend(std::make_unique<TScaledDesktop>(scale));
    TBitmap bitmap;
    ASSERT_TRUE(CaptureWindowImage(TScaledDesktop::Window, bitmap, true, TOwnWindow{}, [](TScreenSettling*) {}));
    ASSERT_EQ(bitmap.Width(), 40 * scale);
    ASSERT_EQ(bitmap.Height(), 30 * scale);
    const int x = 10 * scale, y = 10 * scale;
    EXPECT_EQ(PixelAt(bitmap, x, y), Red);
    EXPECT_EQ(PixelAt(bitmap, x - 1, y - 1), Red);
    EXPECT_EQ(PixelAt(bitmap, x + 2, y + 2), Pattern(x + 2, y + 2));
    EXPECT_EQ(PixelAt(bitmap, 40 * scale - 1, 30 * scale - 1), Pattern(40 * scale - 1, 30 * scale - 1));
  }
}

// Where two copies differ the pointer shows; blended into the plain copy
// it gives the drawn one again, edges the pointer blends with included.
TEST_F(PointerDrawingTest, ThePointerBetweenTwoCopiesGivesTheDrawnCopyBack) {
  constexpr int Width = 8, Height = 6;
  std::vector<uint32_t> plain(Width * Height), drawn;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) plain[y * Width + x] = Pattern(x, y);
  drawn = plain;
  for (auto [x, y] : {std::pair{2, 3}, {3, 3}, {4, 3}, {3, 4}}) drawn[y * Width + x] = 0x102030;
  drawn[2 * Width + 5] = 0x7F8F9F;  // a blended edge
  EXPECT_FALSE(PointerBetweenCopies(plain.data(), plain.data(), Width, Height, POINT{3, 3}));
  auto pointer = PointerBetweenCopies(drawn.data(), plain.data(), Width, Height, POINT{3, 3});
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->Width, 4);
  EXPECT_EQ(pointer->Height, 3);
  EXPECT_EQ(pointer->Hotspot, (POINT{1, 1}));
  pointer->Position = POINT{3, 3};
  TBitmap bitmap;
  bitmap.NewImageForDrawing(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      auto* p = static_cast<uint8_t*>(bitmap.ScanLine(y)) + x * (bitmap.BitsPerPixel() / 8);
      p[0] = plain[y * Width + x] & 0xFF, p[1] = (plain[y * Width + x] >> 8) & 0xFF, p[2] = plain[y * Width + x] >> 16;
    }
  BlendPointer(*pointer, POINT{0, 0}, bitmap);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) EXPECT_EQ(PixelAt(bitmap, x, y), drawn[y * Width + x]) << x << "," << y;
}

}  // namespace
