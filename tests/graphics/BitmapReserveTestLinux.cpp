// A capture's bitmap sized in every order of sizes, as a user alternates
// targets: each new image lies in memory made resident ahead (no page
// faults when it is written), the pages past it are given back, and the
// view's shared copy of the last image keeps its pixels.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"

namespace {

struct TSize {
  const char* Name;
  int Width, Height;
};

constexpr TSize Screen{"screen", 3840, 2160};

size_t PageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Resident pages of [start, start + bytes), page-aligned start; -1 when
// part of the range is not mapped at all.
long ResidentPages(const uint8_t* start, size_t bytes) {
  std::vector<unsigned char> pages((bytes + PageBytes() - 1) / PageBytes());
  if (mincore(const_cast<uint8_t*>(start), bytes, pages.data()) != 0) return -1;
  long resident = 0;
  for (unsigned char p : pages) resident += p & 1;
  return resident;
}

// The corners and the middle of an image, top-down.
std::vector<COLORREF> Probe(const TBitmap& bitmap) {
  int w = bitmap.Width(), h = bitmap.Height();
  return {bitmap.PixelColor(0, 0), bitmap.PixelColor(w - 1, 0), bitmap.PixelColor(w / 2, h / 2),
          bitmap.PixelColor(0, h - 1), bitmap.PixelColor(w - 1, h - 1)};
}

TEST(BitmapReserve, EveryOrderOfSizesUsesResidentMemoryAndGivesTheRestBack) {
  const TSize big = Screen, window{"window", 1920, 1080}, small{"small", 37, 5},
              larger{"larger than the screen", 5000, 2200};
  // Every ordered pair of the first three, then the one larger than the
  // screen before and after the others.
  const std::vector<TSize> order = {big,   big,    window, window, small, small, big,
                                    small, window, big,    larger, window, larger, larger};
  const TColor colors[] = {clRed, clLime, clBlue, clMaroon, clGreen, clNavy, clGray};
  TBitmap capture, view;
  std::vector<COLORREF> shown;
  size_t reserveBytes = size_t{4} * Screen.Width * Screen.Height;
  for (size_t round = 0; round < order.size(); ++round) {
    const TSize& size = order[round];
    SCOPED_TRACE(std::to_string(round) + ": " + size.Name);
    capture.ReserveSoon(Screen.Width, Screen.Height);
    capture.NewImageForDrawing(size.Width, size.Height);
    ASSERT_EQ(capture.Width(), size.Width);
    ASSERT_EQ(capture.Height(), size.Height);
    const uint8_t* bits = capture.ReadOnlyBits();
    const size_t imageBytes = static_cast<size_t>(capture.RowBytes()) * size.Height;
    const size_t imagePages = (imageBytes + PageBytes() - 1) / PageBytes();
    // The reserve holds the screen or the largest image so far; a larger
    // image gets memory of its own.
    if (imageBytes <= reserveBytes) {
      EXPECT_EQ(ResidentPages(bits, imagePages * PageBytes()), static_cast<long>(imagePages))
          << "the image's memory was not made resident ahead";
      EXPECT_EQ(ResidentPages(bits + imagePages * PageBytes(), PageBytes()), -1) << "memory past the image kept";
    }
    // The capture's own image: zeroed, then drawn; the view keeps the last.
    EXPECT_EQ(Probe(capture), std::vector<COLORREF>(5, RGB(0, 0, 0)));
    capture.Canvas().Brush().SetColor(colors[round % std::size(colors)]);
    capture.Canvas().FillRect(RECT{0, 0, size.Width, size.Height});
    if (!shown.empty()) {
      EXPECT_EQ(Probe(view), shown);
    }
    view.CopyFrom(&capture);
    EXPECT_TRUE(view.SharesImageWith(capture));
    shown = Probe(view);
    EXPECT_EQ(shown, std::vector<COLORREF>(5, ColorToRGB(colors[round % std::size(colors)])));
    reserveBytes = std::max(reserveBytes, imageBytes);
  }
}

// Sized without a reserve, or after one that is too small, the bitmap
// allocates as before; a reserve nobody takes goes with the bitmap.
TEST(BitmapReserve, WithoutAFittingReserveSizingAllocates) {
  for (const TSize reserve : {TSize{"none", 0, 0}, TSize{"too small", 64, 64}}) {
    SCOPED_TRACE(reserve.Name);
    TBitmap bitmap;
    bitmap.ReserveSoon(reserve.Width, reserve.Height);
    bitmap.NewImageForDrawing(640, 480);
    bitmap.Canvas().FillRect(RECT{0, 0, 640, 480});
    EXPECT_EQ(bitmap.PixelColor(639, 479), RGB(255, 255, 255));
  }
  int before = GdiLiveObjectCount();
  {
    TBitmap untaken;
    untaken.ReserveSoon(Screen.Width, Screen.Height);
  }
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

}  // namespace
