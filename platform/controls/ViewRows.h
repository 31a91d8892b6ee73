#pragma once
// What an image view paints from, on every system: the picture's own
// bitmap when it holds 32-bit rows; anything else drawn onto a 32-bit copy
// once, over the view's background so that transparent parts (an icon's
// corners) show it.

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"

class TViewRows {
 public:
  // The 32-bit rows of GRAPHIC, or null when there is nothing to paint;
  // valid until the next call or Reset.
  TBitmap* Of(TGraphic* graphic, TColor background);
  // Lets the converted copy go.
  void Reset();

 private:
  std::unique_ptr<TBitmap> FConverted;
};
