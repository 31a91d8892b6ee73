#include "png/WholeInflate.h"

#include <libdeflate.h>

#include <memory>

#include "platform/base/Exceptions.h"

namespace {

struct TDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using TDecompressor = std::unique_ptr<libdeflate_decompressor, TDecompressorFree>;

}  // namespace

bool InflateExactly(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize) {
  const TDecompressor d(libdeflate_alloc_decompressor());
  if (!d) throw EOutOfMemory(RtlText::SOutOfMemory);
  size_t consumed = 0, produced = 0;
  // Input after the stream's end is allowed: the streaming reader stops
  // at the end as well and passes over the rest of the chunk.
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(d.get(), input, inputSize, output, outputSize, &consumed, &produced);
  return result == LIBDEFLATE_SUCCESS && produced == outputSize;
}
