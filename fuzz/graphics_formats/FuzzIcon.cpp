// The icon reader on arbitrary bytes, PNG images included.
#include "fuzz/graphics_formats/FuzzGraphicFormats.h"
#include "platform/graphics/Icon.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    PngCodecStartup();
    TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
    return true;
  }();
  (void)started;
  FuzzGraphic<TIcon>(data, size);
  return 0;
}
