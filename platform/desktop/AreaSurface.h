#pragma once
// What the screen shows in a rectangle, read when asked for, for backends
// whose compositor copies a rectangle of the screen at a time; black
// outside the rectangle.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/gdi/Gdi.h"

class TAreaSurface : public TDeviceSurface {
 public:
  // Reads a rectangle of the screen, inside the surface's, into rows of
  // BGRX pixels of its size; leaves them black where it cannot.
  using TReader = std::function<void(const RECT& area, uint8_t* bgrx, ptrdiff_t stride)>;

  TAreaSurface(RECT rect, TReader reader) : FRect(rect), FReader(std::move(reader)) {}
  int Width() const override { return FRect.right - FRect.left; }
  int Height() const override { return FRect.bottom - FRect.top; }
  void ReadPixels(int x, int y, int width, int height, uint8_t* bgrx, ptrdiff_t stride) override;

 private:
  RECT FRect;
  TReader FReader;
};
