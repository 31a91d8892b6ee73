// The JPEG graphic on arbitrary bytes: libjpeg's failures must come out as
// exceptions, never as a jump over C++ frames or a read outside the data.
#include "fuzz/graphics_formats/FuzzGraphicFormats.h"
#include "platform/graphics/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzGraphic<TJPEGImage>(data, size);
  return 0;
}
