#include "capture/PointerDrawing.h"

#include <algorithm>
#include <utility>

#include "platform/desktop/Desktop.h"

namespace {

uint8_t Over(uint32_t source, int shift, uint8_t below, uint32_t alpha) {
  const uint32_t s = (source >> shift) & 0xFF;
  return static_cast<uint8_t>(std::min<uint32_t>(255, s + (below * (255 - alpha) + 127) / 255));
}

}  // namespace

void BlendPointer(const TPointerImage& pointer, POINT origin, TBitmap& bitmap) {
  const int bytes = bitmap.BitsPerPixel() / 8;
  if (bytes != 3 && bytes != 4) return;
  const int left = pointer.Position.x - pointer.Hotspot.x - origin.x;
  const int top = pointer.Position.y - pointer.Hotspot.y - origin.y;
  const int x0 = std::max(0, -left), y0 = std::max(0, -top);
  const int x1 = std::min(pointer.Width, bitmap.Width() - left), y1 = std::min(pointer.Height, bitmap.Height() - top);
  for (int y = y0; y < y1; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(top + y)) + static_cast<ptrdiff_t>(left) * bytes;
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = pointer.Pixels[static_cast<size_t>(y) * pointer.Width + x], alpha = p >> 24;
      if (alpha == 0) continue;
      uint8_t* pixel = row + static_cast<ptrdiff_t>(x) * bytes;
      pixel[0] = Over(p, 0, pixel[0], alpha);
      pixel[1] = Over(p, 8, pixel[1], alpha);
      pixel[2] = Over(p, 16, pixel[2], alpha);
    }
  }
}

void DrawPointer(HWND target, TBitmap& bitmap) {
  RECT rect;
  auto pointer = GetPointerImage();
  if (!pointer || !GetWindowRect(target, &rect) || pointer->Pixels.size() != size_t(pointer->Width) * pointer->Height)
    return;
  const POINT at = pointer->Position;
  if (at.x < rect.left || at.y < rect.top || at.x >= rect.right || at.y >= rect.bottom) return;
  // Where the image has more pixels than the rectangle (a scaled output),
  // the hotspot moves with them; the pointer's image is in those pixels.
  TPointerImage placed = std::move(*pointer);
  placed.Position = POINT{MulDiv(at.x - rect.left, bitmap.Width(), rect.right - rect.left),
                          MulDiv(at.y - rect.top, bitmap.Height(), rect.bottom - rect.top)};
  BlendPointer(placed, POINT{0, 0}, bitmap);
}
