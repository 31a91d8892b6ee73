// Loads any bytes as a PNG file; a load that succeeds is saved again.

#include <cstddef>
#include <cstdint>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"

namespace {

// Pixel buffers beyond this stay out of the fuzzer's memory limit; the
// codec itself accepts up to 65535 x 65535 (any header chunk counts).
bool ClaimsHugeImage(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 12 <= size; ++i)
    if (data[i] == 'I' && data[i + 1] == 'H' && data[i + 2] == 'D' && data[i + 3] == 'R' &&
        uint64_t{LoadBigEndian32(data + i + 4)} * LoadBigEndian32(data + i + 8) > (uint64_t{1} << 24))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (PngCodecStartup(), true);
  static_cast<void>(started);
  if (ClaimsHugeImage(data, size)) return 0;
  TPNGObject png;
  try {
    TByteViewStream in(data, static_cast<int64_t>(size));
    png.ReadFromStream(in);
    TMemoryStream out;
    png.WriteToStream(out);
  } catch (const Exception&) {
  }
  return 0;
}
