// The BMP reader on arbitrary bytes: it must fail with the platform's
// exceptions or read an image, never touch memory outside its buffers.

#include <cstddef>
#include <cstdint>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TByteViewStream stream(data, static_cast<int64_t>(size));
    TBitmap bitmap;
    bitmap.ReadFromStream(stream);
    if (!bitmap.Empty()) {
      bitmap.PixelColor(bitmap.Width() - 1, 0);
      TMemoryStream out;
      bitmap.WriteToStream(out);
    }
  } catch (const Exception&) {
  }
  try {
    TBitmap bitmap;
    ReadPackedDib(bitmap, data, size);
  } catch (const Exception&) {
  }
  return 0;
}
