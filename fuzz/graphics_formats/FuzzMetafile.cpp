// The metafile player on arbitrary bytes: every record read stays inside
// the data and every shape inside the canvas.
#include "fuzz/graphics_formats/FuzzGraphicFormats.h"
#include "platform/graphics/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzGraphic<TMetafile>(data, size);
  return 0;
}
