#pragma once
// The pick outline in a wlroots session: one transparent full-output
// surface per output on the compositor's overlay layer, which draws the
// rings and lets the pointer through. X11 windows, through XWayland, would
// cover what they outline: XWayland gives shaped windows no transparency.

#include <memory>

#include "platform/gdi/Gdi.h"

class TWlrLayerOutline {
 public:
  // Null when the compositor offers no layer shell.
  static std::unique_ptr<TWlrLayerOutline> Open();
  ~TWlrLayerOutline();
  TWlrLayerOutline(const TWlrLayerOutline&) = delete;
  TWlrLayerOutline& operator=(const TWlrLayerOutline&) = delete;

  // Outlines the rectangle (layout coordinates), just outside it and
  // inside the outputs; Hide shows nothing. Both handle the compositor's
  // events without waiting.
  void Show(const RECT& rect);
  void Hide();

 private:
  struct TImpl;
  explicit TWlrLayerOutline(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};
