#pragma once
// Shared by the graphic format fuzz targets: reads the bytes with one
// graphic class and, when that succeeds and the image is of a size the
// fuzzer can afford to decode, draws it onto a small canvas and writes it
// back.

#include <cstddef>
#include <cstdint>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"

template <class TGraphicClass>
void FuzzGraphic(const uint8_t* data, size_t size) {
  try {
    TByteViewStream stream(data, static_cast<int64_t>(size));
    TGraphicClass graphic;
    graphic.ReadFromStream(stream);
    // Every header reaches the reader's own checks above; drawing (which
    // decodes a JPEG image) is left out for images of more pixels than
    // this, legal but costing more memory and time than a fuzz run has.
    if (int64_t(graphic.Width()) * graphic.Height() > (int64_t{1} << 24)) return;
    TBitmap canvas;
    canvas.SetSize(48, 32);
    canvas.Canvas().StretchDraw(RECT{0, 0, 48, 32}, graphic);
    canvas.Canvas().Draw(-3, -5, graphic);
    TMemoryStream out;
    graphic.WriteToStream(out);
  } catch (const Exception&) {
  }
}
