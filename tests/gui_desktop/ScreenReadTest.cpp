// Screen pixels read through window device contexts, on displays of every
// TrueColor depth, with the shared-memory extension and without it (the
// CMake file runs this once per configuration). A window of raw pixel
// values that walk every channel's range is read into bitmaps of several
// layouts and compared with Xlib's own reading of the same pixels.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/desktop/Desktop.h"

// After the platform's headers: X11 defines macros they would trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

unsigned ShiftOf(unsigned long mask) { return mask ? __builtin_ctzl(mask) : 0; }
unsigned WidthOf(unsigned long mask) { return __builtin_popcountl(mask); }

// A channel scaled to 8 bits: its top 8 bits, or scaled up from fewer.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  unsigned width = WidthOf(mask);
  uint32_t v = static_cast<uint32_t>((pixel & mask) >> ShiftOf(mask));
  return width >= 8 ? v >> (width - 8) : v * 255 / ((1u << width) - 1);
}

class ScreenReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Dpy, nullptr);
    Screen = DefaultScreen(Dpy);
    Visual* visual = DefaultVisual(Dpy, Screen);
    ASSERT_EQ(visual->c_class, TrueColor) << "the depth under test has no TrueColor visual";
    Masks[0] = visual->red_mask, Masks[1] = visual->green_mask, Masks[2] = visual->blue_mask;
  }
  void TearDown() override {
    if (Window) XDestroyWindow(Dpy, Window);
    XCloseDisplay(Dpy);
  }

  // The raw pixel at (x, y) of the pattern: every channel walks its range.
  unsigned long RawPixel(int x, int y) const {
    unsigned long r = static_cast<unsigned long>(x) % ((Masks[0] >> ShiftOf(Masks[0])) + 1);
    unsigned long g = static_cast<unsigned long>(y) % ((Masks[1] >> ShiftOf(Masks[1])) + 1);
    unsigned long b = static_cast<unsigned long>(x * 7 + y * 3) % ((Masks[2] >> ShiftOf(Masks[2])) + 1);
    return r << ShiftOf(Masks[0]) | g << ShiftOf(Masks[1]) | b << ShiftOf(Masks[2]);
  }
  // The colour the graphics layer should hold for a raw pixel, 0xRRGGBB.
  uint32_t Expected(unsigned long pixel) const {
    return Channel(pixel, Masks[0]) << 16 | Channel(pixel, Masks[1]) << 8 | Channel(pixel, Masks[2]);
  }

  // An override-redirect window at (x, y) showing the pattern, drawn and
  // read back by Xlib: what the screen holds there, pixel for pixel.
  void ShowPattern(int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window = XCreateWindow(Dpy, RootWindow(Dpy, Screen), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect, &attributes);
    XMapRaised(Dpy, Window);
    XSync(Dpy, False);
    XImage* image = XCreateImage(Dpy, DefaultVisual(Dpy, Screen), static_cast<unsigned>(DefaultDepth(Dpy, Screen)),
                                 ZPixmap, 0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    ASSERT_NE(image, nullptr);
    image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), height));
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) XPutPixel(image, col, row, RawPixel(col, row));
    GC gc = XCreateGC(Dpy, Window, 0, nullptr);
    // Drawn until it shows: the first may come before the server mapped it.
    for (int attempt = 0; attempt < 50; ++attempt) {
      XPutImage(Dpy, Window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSync(Dpy, False);
      XImage* back = XGetImage(Dpy, RootWindow(Dpy, Screen), std::max(x, 0), std::max(y, 0), 1, 1, AllPlanes, ZPixmap);
      bool shown = back && XGetPixel(back, 0, 0) == RawPixel(std::max(x, 0) - x, std::max(y, 0) - y);
      if (back) XDestroyImage(back);
      if (shown) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XFreeGC(Dpy, gc);
    XDestroyImage(image);
  }

  // The window's device context copied into a section of that layout; the
  // colours top row first, 0xRRGGBB.
  std::vector<uint32_t> ReadInto(int bitsPerPixel, bool topDown, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(HDC());
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(memory, section);
    HDC windowDC = GetWindowDC(HWND(Window));
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, windowDC, 0, 0, SRCCOPY));
    ReleaseDC(HWND(Window), windowDC);
    std::vector<uint32_t> colors;
    size_t stride = DibRowBytes(static_cast<uint64_t>(width), static_cast<unsigned>(bitsPerPixel));
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(bits) + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + x * (bitsPerPixel / 8);
        if (bitsPerPixel == 32) {
          EXPECT_EQ(p[3], 0) << "pad byte at " << x << ", " << y;
        }
        colors.push_back(uint32_t{p[2]} << 16 | p[1] << 8 | p[0]);
      }
    }
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    return colors;
  }

  Display* Dpy = XOpenDisplay(nullptr);
  int Screen = 0;
  ::Window Window = 0;
  unsigned long Masks[3] = {};
};

struct TLayout {
  int BitsPerPixel;
  bool TopDown;
};
// 32-bit bitmaps are read straight into their rows, either way up; 24-bit
// ones through a transfer.
constexpr TLayout Layouts[] = {{32, false}, {32, true}, {24, false}};

}  // namespace

TEST_F(ScreenReadTest, EveryPixelOfAWindowLargerThanOneBandArrivesAsTheServerShowsIt) {
  // 1500 x 1000 pixels hold several bands of the reader at any depth, so
  // bands are asked for while others are converted.
  const int width = 1500, height = 1000;
  ShowPattern(30, 20, width, height);
  for (const TLayout& layout : Layouts) {
    std::vector<uint32_t> colors = ReadInto(layout.BitsPerPixel, layout.TopDown, width, height);
    int wrong = 0;
    for (int y = 0; y < height && wrong < 5; ++y)
      for (int x = 0; x < width && wrong < 5; ++x) {
        uint32_t expected = Expected(RawPixel(x, y)), got = colors[static_cast<size_t>(y) * width + x];
        if (got != expected) {
          ++wrong;
          ADD_FAILURE() << layout.BitsPerPixel << " bits, top-down " << layout.TopDown << ": pixel " << x << ", "
                        << y << " is " << std::hex << got << " instead of " << expected;
        }
      }
  }
}

TEST_F(ScreenReadTest, PartsOfAWindowOffTheScreenComeOutBlack) {
  const int width = 300, height = 200;
  int x = DisplayWidth(Dpy, Screen) - 100, y = -50;  // 200 columns off the right, 50 rows off the top
  ShowPattern(x, y, width, height);
  for (const TLayout& layout : Layouts) {
    std::vector<uint32_t> colors = ReadInto(layout.BitsPerPixel, layout.TopDown, width, height);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        bool onScreen = col < 100 && row >= 50;
        uint32_t expected = onScreen ? Expected(RawPixel(col, row)) : 0;
        ASSERT_EQ(colors[static_cast<size_t>(row) * width + col], expected)
            << layout.BitsPerPixel << " bits, top-down " << layout.TopDown << ", pixel " << col << ", " << row;
      }
  }
}
