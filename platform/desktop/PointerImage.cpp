#include "platform/desktop/PointerImage.h"

#include <algorithm>

std::optional<TPointerImage> PointerBetweenCopies(const uint32_t* drawn, const uint32_t* plain, int width, int height,
                                                  POINT hotspot) {
  RECT box{width, height, 0, 0};
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (drawn[size_t(y) * width + x] != plain[size_t(y) * width + x])
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  if (box.right <= box.left) return std::nullopt;
  TPointerImage image;
  image.Hotspot = POINT{hotspot.x - box.left, hotspot.y - box.top};
  image.Width = box.right - box.left;
  image.Height = box.bottom - box.top;
  image.Pixels.reserve(size_t(image.Width) * image.Height);
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x) {
      const size_t i = size_t(y) * width + x;
      image.Pixels.push_back(drawn[i] == plain[i] ? 0 : 0xFF000000 | (drawn[i] & 0xFFFFFF));
    }
  return image;
}
