#pragma once
// Conversion of pixels read from an X server into the blue, green, red,
// zero rows of the graphics layer, for any TrueColor layout the server may
// use (16, 24 or 32 bits a pixel, either byte order, 8 or 10 bits a channel).
// Free of X11's headers so it can be tested on its own.

#include <cstddef>
#include <cstdint>

struct TX11PixelLayout {
  int BitsPerPixel = 32;  // 8, 16, 24 or 32
  int BytesPerLine = 0;
  bool MostSignificantFirst = false;  // the image's byte order
  uint32_t RedMask = 0xFF0000, GreenMask = 0xFF00, BlueMask = 0xFF;
};

// Converts width x height pixels at data into out, rows stride bytes apart
// (negative for rows that go up in memory, as a bottom-up bitmap's do).
// pastCaches: the rows are part of a block larger than the caches, so they
// are stored past them (FinishStreaming() once the block is complete).
void ConvertX11Pixels(const uint8_t* data, int width, int height, const TX11PixelLayout& layout, uint8_t* out,
                      ptrdiff_t stride, bool pastCaches = false);
