// Drawing onto canvases and conversion into bitmaps. Placeholder until the
// drawing lands.

#include "platform/base/Exceptions.h"
#include "png/PngObject.h"

void TPNGObject::CopyInto(TPersistent& dest) const {
  if (auto* png = dynamic_cast<TPNGObject*>(&dest)) {
    png->CopyFromPNG(*this);
    return;
  }
  TGraphic::CopyInto(dest);
}

void TPNGObject::DrawOnCanvas(TCanvas&, const RECT&) { throw Exception("not built yet"); }

void TPNGObject::DrawWithTransparentColor(HDC, const uint8_t*, const BITMAPINFO&, COLORREF, const RECT&) {
  throw Exception("not built yet");
}

void TPNGObject::DrawWithAlpha(HDC, const RECT&) { throw Exception("not built yet"); }

TPixelFormat TPNGObject::BitmapFormatFor() const { throw Exception("not built yet"); }
