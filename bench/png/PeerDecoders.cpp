#include "PeerDecoders.h"

#include <lodepng.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>

namespace {

struct TMemoryReader {
  const uint8_t* Data;
  size_t Size, Position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
  if (reader->Size - reader->Position < length) png_error(png, "end of data");
  std::memcpy(out, reader->Data + reader->Position, length);
  reader->Position += length;
}

}  // namespace

bool DecodeWithLibpng(const std::vector<uint8_t>& file, TPixels& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  TMemoryReader reader{file.data(), file.size(), 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, &ReadFromMemory);
  png_read_info(png, info);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info), height = png_get_image_height(png, info);
  pixels.reset(new uint8_t[rowBytes * height]);
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) rows[y] = pixels.get() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool DecodeWithSpng(const std::vector<uint8_t>& file, TPixels& pixels) {
  spng_ctx* ctx = spng_ctx_new(0);
  size_t size = 0;
  bool ok =
      spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0;
  if (ok) {
    pixels.reset(new uint8_t[size]);
    ok = spng_decode_image(ctx, pixels.get(), size, SPNG_FMT_PNG, 0) == 0;
  }
  spng_ctx_free(ctx);
  return ok;
}

bool DecodeWithLodepng(const std::vector<uint8_t>& file, TPixels& pixels) {
  LodePNGState state;
  lodepng_state_init(&state);
  state.decoder.color_convert = 0;
  unsigned char* out = nullptr;
  unsigned width = 0, height = 0;
  const unsigned error = lodepng_decode(&out, &width, &height, &state, file.data(), file.size());
  // lodepng allocates the image itself; it is handed over as it is.
  pixels.reset();
  std::free(out);
  lodepng_state_cleanup(&state);
  return error == 0;
}

bool DecodeWithStb(const std::vector<uint8_t>& file, TPixels& pixels) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* out = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0);
  // Like lodepng's, stb_image's buffer is its own.
  pixels.reset();
  stbi_image_free(out);
  return out != nullptr;
}
