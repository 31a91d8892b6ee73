#include "platform/controls/ViewRows.h"

TBitmap* TViewRows::Of(TGraphic* graphic, TColor background) {
  if (!graphic || graphic->Empty()) return nullptr;
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (bitmap && bitmap->BitsPerPixel() == 32) return bitmap;
  auto converted = std::make_unique<TBitmap>();
  if (bitmap) {
    converted->CopyFrom(bitmap);
    converted->SetPixelFormat(TPixelFormat::pf32bit);
  } else {
    converted->SetPixelFormat(TPixelFormat::pf32bit);
    converted->SetSize(graphic->Width(), graphic->Height());
    converted->Canvas().Brush().SetColor(background);
    converted->Canvas().FillRect(RECT{0, 0, graphic->Width(), graphic->Height()});
    converted->Canvas().Draw(0, 0, *graphic);
  }
  FConverted = std::move(converted);
  return FConverted.get();
}

void TViewRows::Reset() { FConverted.reset(); }
