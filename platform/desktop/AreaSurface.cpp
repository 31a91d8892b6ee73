#include "platform/desktop/AreaSurface.h"

#include <algorithm>
#include <cstring>

void TAreaSurface::ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) {
  if (width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) std::memset(bgrx + row * stride, 0, size_t(width) * 4);
  int left = std::max(x, 0), top = std::max(y, 0);
  int right = std::min(x + width, Width()), bottom = std::min(y + height, Height());
  if (right <= left || bottom <= top) return;
  uint8_t* target = bgrx + ptrdiff_t(top - y) * stride + (left - x) * 4;
  FReader(RECT{FRect.left + left, FRect.top + top, FRect.left + right, FRect.top + bottom}, target, stride);
}
