#pragma once
// The pixels of the outputs of a wlroots compositor, through its
// screencopy protocol, on a connection of its own. Coordinates are the
// compositor's layout (logical) ones; the pointer is left out.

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
    int Scale = 1;
  };

  // Null when no compositor answers or it offers no screencopy.
  static std::unique_ptr<TWlrScreencopy> Open();
  ~TWlrScreencopy();
  TWlrScreencopy(const TWlrScreencopy&) = delete;
  TWlrScreencopy& operator=(const TWlrScreencopy&) = delete;

  const std::vector<TOutput>& Outputs() const;
  // Reads the layout rectangle into rows of BGRX pixels of its size, black
  // where no output shows; false when the compositor failed a copy (the
  // rows then black too).
  bool Read(const RECT& rect, uint8_t* bgrx, ptrdiff_t stride);

 private:
  struct TImpl;
  explicit TWlrScreencopy(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};

// Whether the compositor at $WAYLAND_DISPLAY offers the interface.
bool WaylandCompositorOffers(const std::string& interface);
