#include "bench/png/BenchFiles.h"

#include <png.h>

#include <stdexcept>

#include "bench/support/BenchCorpus.h"
#include "platform/base/Streams.h"
#include "png/PngObject.h"

namespace {

using bench::TCorpusImage;

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng with its defaults (adaptive filters, zlib level 6).
std::vector<uint8_t> WriteWithLibpng(const TCorpusImage& image, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng write failed");
  png_set_write_fn(png, &out, &AppendBytes, nullptr);
  const int type = image.Kind == bench::TCorpusKind::Palette ? PNG_COLOR_TYPE_PALETTE
                   : image.Kind == bench::TCorpusKind::Rgb   ? PNG_COLOR_TYPE_RGB
                                                             : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, image.Width, image.Height, 8, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const int entries = static_cast<int>(image.Palette.size() / 3);
  for (int i = 0; i < entries; ++i)
    palette[i] = {image.Palette[3 * i], image.Palette[3 * i + 1], image.Palette[3 * i + 2]};
  if (image.Kind == bench::TCorpusKind::Palette) png_set_PLTE(png, info, palette, entries);
  std::vector<png_bytep> rows(image.Height);
  for (int y = 0; y < image.Height; ++y) rows[y] = const_cast<png_bytep>(image.Row(y));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The same image as this program saves it: Sub filter, zlib level 7,
// 65535-byte IDAT chunks.
std::vector<uint8_t> RewriteAsThisProgram(const std::vector<uint8_t>& file) {
  TPNGObject png;
  TByteViewStream in(file.data(), int64_t(file.size()));
  png.ReadFromStream(in);
  TMemoryStream out;
  png.WriteToStream(out);
  return out.Bytes();
}

}  // namespace

std::vector<TBenchFile> MakeBenchCorpus() {
  struct TSource {
    std::string Name;
    TCorpusImage Image;
    bool Interlaced;
  };
  std::vector<TSource> sources;
  sources.push_back({"screen1080", bench::MakeScreenshot(1920, 1080, 1), false});
  sources.push_back({"screen2160", bench::MakeScreenshot(3840, 2160, 2), false});
  sources.push_back({"photo-desktop2160", bench::MakeScreenshotOnPhoto(3840, 2160, 7), false});
  sources.push_back({"photo", bench::MakePhoto(2000, 1500, 3), false});
  sources.push_back({"rgba", bench::MakeRgbaImage(1280, 1024, 4), false});
  sources.push_back({"palette", bench::MakePaletteImage(1920, 1080, 5), false});
  sources.push_back({"interlaced", bench::MakeScreenshot(1920, 1080, 6), true});
  std::vector<TBenchFile> files;
  for (const TSource& s : sources) {
    std::vector<uint8_t> peer = WriteWithLibpng(s.Image, s.Interlaced);
    files.push_back({s.Name + "/libpng-written", peer});
    files.push_back({s.Name + "/ostrane-written", RewriteAsThisProgram(peer)});
  }
  return files;
}
