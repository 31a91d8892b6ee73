#pragma once
// The pixels of the outputs of a wlroots compositor, through its
// screencopy protocol, on a connection of its own. Rectangles are in the
// compositor's layout (logical) coordinates; images in device pixels, at
// the largest scale of the outputs a rectangle touches, so that no output
// loses detail (one at a smaller scale is enlarged). The pointer is left
// out unless asked for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

class TWlrScreencopy {
 public:
  struct TOutput {
    std::string Name;
    RECT Rect{};  // in the layout
    double Scale = 1;
  };

  // Null when no compositor answers or it offers no screencopy.
  static std::unique_ptr<TWlrScreencopy> Open();
  ~TWlrScreencopy();
  TWlrScreencopy(const TWlrScreencopy&) = delete;
  TWlrScreencopy& operator=(const TWlrScreencopy&) = delete;

  const std::vector<TOutput>& Outputs() const;
  // The scale of an image of the rectangle, and its size in pixels.
  double ImageScale(const RECT& rect) const { return ScaleOver(Outputs(), rect); }
  // Reads the layout rectangle into rows of BGRX pixels of ImageSize(rect,
  // scale), black where no output shows, with the pointer drawn in by the
  // compositor when asked; false when the compositor failed a copy (those
  // rows then black too).
  bool Read(const RECT& rect, double scale, uint8_t* bgrx, ptrdiff_t stride, bool withPointer = false);

  // The largest scale of the outputs that the rectangle overlaps; 1 for none.
  static double ScaleOver(const std::vector<TOutput>& outputs, const RECT& rect);
  // Layout lengths times the scale, the fractions dropped.
  static SIZE ImageSize(const RECT& rect, double scale);

 private:
  struct TImpl;
  explicit TWlrScreencopy(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};

// Whether the compositor at $WAYLAND_DISPLAY offers the interface.
bool WaylandCompositorOffers(const std::string& interface);
