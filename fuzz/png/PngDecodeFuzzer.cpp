// Loads any bytes as a PNG file, through the whole-buffer inflater and then
// the streaming one; a load that succeeds is saved again.

#include <cstddef>
#include <cstdint>

#include "fuzz/PngInputLimit.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (PngCodecStartup(), true);
  static_cast<void>(started);
  for (const uint64_t wholeLimit : {DefaultWholeInflateLimit, uint64_t{0}}) {
    TPNGObject png;
    png.SetWholeInflateLimit(wholeLimit);
    try {
      TByteViewStream in(data, static_cast<int64_t>(size));
      png.ReadFromStream(in);
      if (wholeLimit == 0 || TooCostlyToExercise(png, uint64_t{1} << 24)) continue;
      TMemoryStream out;
      png.WriteToStream(out);
    } catch (const Exception&) {
    }
  }
  return 0;
}
