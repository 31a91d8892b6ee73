#include "BenchCorpus.h"

#include <png.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "platform/base/Streams.h"
#include "png/PngObject.h"

namespace {

struct TImage {
  int Width = 0, Height = 0, Channels = 3;  // 1 means palette indices
  std::vector<uint8_t> Samples;
  uint8_t* Pixel(int x, int y) { return &Samples[(size_t(y) * Width + x) * Channels]; }
};

TImage Blank(int width, int height, int channels) {
  TImage image{width, height, channels, {}};
  image.Samples.assign(size_t(width) * height * channels, 0);
  return image;
}

void FillRect(TImage& image, int x0, int y0, int x1, int y1, const uint8_t* colour) {
  for (int y = std::max(0, y0); y < std::min(image.Height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.Width, x1); ++x)
      for (int c = 0; c < image.Channels; ++c) image.Pixel(x, y)[c] = colour[c % 4];
}

// A desktop window: flat panels, a gradient title bar, buttons, lines of
// glyph-like strokes and a gradient picture area.
TImage Screenshot(int width, int height, int channels, unsigned seed) {
  std::mt19937 random(seed);
  TImage image = Blank(width, height, channels);
  const uint8_t face[4] = {240, 240, 240, 255}, ink[4] = {20, 20, 30, 255}, frame[4] = {160, 160, 170, 255};
  FillRect(image, 0, 0, width, height, face);
  for (int y = 0; y < 32 * height / 1080; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t title[4] = {uint8_t(30 + 60 * x / width), uint8_t(80 + 100 * x / width), 200, 255};
      std::copy(title, title + channels, image.Pixel(x, y));
    }
  for (int panel = 0; panel < 12; ++panel) {
    const int x = int(random() % width), y = int(random() % height), w = 100 + int(random() % 400),
              h = 60 + int(random() % 300);
    const uint8_t fill[4] = {uint8_t(200 + random() % 56), uint8_t(200 + random() % 56), uint8_t(200 + random() % 56),
                             255};
    FillRect(image, x, y, x + w, y + h, frame);
    FillRect(image, x + 1, y + 1, x + w - 1, y + h - 1, fill);
  }
  // Text: rows of small strokes.
  for (int line = 60; line + 14 < height * 2 / 3; line += 18)
    for (int x = 20; x < width / 2;) {
      const int word = 3 + int(random() % 8);
      for (int g = 0; g < word; ++g, x += 8)
        for (int s = 0; s < 5; ++s)
          if (random() % 3)
            FillRect(image, x + int(random() % 6), line + int(random() % 12), x + 2 + int(random() % 3), line + 12,
                     ink);
      x += 8;
    }
  for (int y = height * 2 / 3; y < height; ++y)
    for (int x = width / 2; x < width; ++x) {
      const uint8_t g[4] = {uint8_t(255 * x / width), uint8_t(255 * y / height), uint8_t((x + y) / 8), 255};
      std::copy(g, g + channels, image.Pixel(x, y));
    }
  if (channels == 4)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double d = std::hypot(x - width / 2.0, y - height / 2.0) / (height / 2.0);
        image.Pixel(x, y)[3] = uint8_t(d >= 1 ? 0 : 255 * (1 - d * d));
      }
  return image;
}

// Smooth shapes with sensor noise: compresses as poorly as photos do.
TImage Photo(int width, int height) {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 4);
  TImage image = Blank(width, height, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double v = 128 + 60 * std::sin(x / (40.0 + 13 * c)) * std::cos(y / (55.0 + 7 * c)) +
                         40 * std::sin((x + y) / 200.0) + noise(random);
        image.Pixel(x, y)[c] = uint8_t(std::clamp(v, 0.0, 255.0));
      }
  return image;
}

TImage Palettised(const TImage& rgb) {
  TImage image = Blank(rgb.Width, rgb.Height, 1);
  for (size_t i = 0; i < image.Samples.size(); ++i) {
    const uint8_t* p = &rgb.Samples[i * 3];
    image.Samples[i] = uint8_t((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
  }
  return image;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng with its defaults (adaptive filters, zlib level 6).
std::vector<uint8_t> WriteWithLibpng(const TImage& image, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng write failed");
  png_set_write_fn(png, &out, &AppendBytes, nullptr);
  const int type = image.Channels == 1   ? PNG_COLOR_TYPE_PALETTE
                   : image.Channels == 3 ? PNG_COLOR_TYPE_RGB
                                         : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, image.Width, image.Height, 8, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {png_byte((i >> 5) << 5), png_byte(((i >> 2) & 7) << 5), png_byte((i & 3) << 6)};
  if (image.Channels == 1) png_set_PLTE(png, info, palette, 256);
  std::vector<png_bytep> rows(image.Height);
  for (int y = 0; y < image.Height; ++y)
    rows[y] = const_cast<png_bytep>(&image.Samples[size_t(y) * image.Width * image.Channels]);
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
    TImage Image;
    bool Interlaced;
  };
  std::vector<TSource> sources;
  sources.push_back({"screen1080", Screenshot(1920, 1080, 3, 1), false});
  sources.push_back({"screen2160", Screenshot(3840, 2160, 3, 2), false});
  sources.push_back({"photo", Photo(2000, 1500), false});
  sources.push_back({"rgba", Screenshot(1280, 1024, 4, 3), false});
  sources.push_back({"palette", Palettised(Screenshot(1920, 1080, 3, 4)), false});
  sources.push_back({"interlaced", Screenshot(1920, 1080, 3, 5), true});
  std::vector<TBenchFile> files;
  for (const TSource& s : sources) {
    std::vector<uint8_t> peer = WriteWithLibpng(s.Image, s.Interlaced);
    files.push_back({s.Name + "/libpng-written", peer});
    files.push_back({s.Name + "/ostrane-written", RewriteAsThisProgram(peer)});
  }
  return files;
}
