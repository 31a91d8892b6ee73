#include "tests/gui_support/TestImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace GuiTest {

TTestImage TTestImage::Crop(int x, int y, int width, int height) const {
  TTestImage result(width, height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      int sx = x + col, sy = y + row;
      if (sx >= 0 && sy >= 0 && sx < Width && sy < Height) result.At(col, row) = At(sx, sy);
    }
  return result;
}

TTestImage SeededPattern(int width, int height, int seed) {
  TTestImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.At(x, y) = ((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed * 3) & 0xFF) << 8 | ((x ^ y ^ seed) & 0xFF);
  return image;
}

size_t CountDifferentPixels(const TTestImage& a, const TTestImage& b) {
  if (a.Width != b.Width || a.Height != b.Height) return std::max(a.Pixels.size(), b.Pixels.size()) + 1;
  size_t count = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) count += a.Pixels[i] != b.Pixels[i];
  return count;
}

std::string DescribeDifference(const TTestImage& got, const TTestImage& expected) {
  char text[200];
  if (got.Width != expected.Width || got.Height != expected.Height) {
    std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", got.Width, got.Height, expected.Width,
                  expected.Height);
    return text;
  }
  for (int y = 0; y < got.Height; ++y)
    for (int x = 0; x < got.Width; ++x)
      if (got.At(x, y) != expected.At(x, y)) {
        std::snprintf(text, sizeof text, "%dx%d, %zu pixels differ, first at (%d, %d): got #%06x, expected #%06x",
                      got.Width, got.Height, CountDifferentPixels(got, expected), x, y, got.At(x, y),
                      expected.At(x, y));
        return text;
      }
  return "equal";
}

namespace {

uint32_t Le32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("BMP data ends early");
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("BMP data ends early");
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

}  // namespace

TTestImage DecodePng(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    throw std::runtime_error(std::string("PNG not readable: ") + png.message);
  std::unique_ptr<png_image, void (*)(png_image*)> guard(&png, png_image_free);
  if (static_cast<int64_t>(png.width) * png.height > (1 << 26)) throw std::runtime_error("PNG too large for a test");
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rows(PNG_IMAGE_SIZE(png));
  // No background: alpha is stripped, the colour kept as stored.
  if (!png_image_finish_read(&png, nullptr, rows.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG not readable: ") + png.message);
  TTestImage image(png.width, png.height);
  for (size_t i = 0; i < image.Pixels.size(); ++i)
    image.Pixels[i] = rows[3 * i] << 16 | rows[3 * i + 1] << 8 | rows[3 * i + 2];
  return image;
}

std::string EncodePng(const TTestImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.Width;
  png.height = image.Height;
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rows(static_cast<size_t>(image.Width) * image.Height * 3);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    rows[3 * i] = (image.Pixels[i] >> 16) & 0xFF;
    rows[3 * i + 1] = (image.Pixels[i] >> 8) & 0xFF;
    rows[3 * i + 2] = image.Pixels[i] & 0xFF;
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG not writable: ") + png.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rows.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG not writable: ") + png.message);
  out.resize(size);
  return out;
}

TTestImage DecodeBmp(const std::string& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file");
  uint32_t offset = Le32(b, 10);
  int32_t width = static_cast<int32_t>(Le32(b, 18));
  int32_t height = static_cast<int32_t>(Le32(b, 22));
  int bits = Le16(b, 28);
  uint32_t compression = Le32(b, 30);
  if (bits != 24 && bits != 32) throw std::runtime_error("BMP bit depth not read by the tests");
  if (compression != 0 && compression != 3) throw std::runtime_error("compressed BMP not read by the tests");
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26))
    throw std::runtime_error("BMP size not read by the tests");
  size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (offset + rowBytes * height > b.size()) throw std::runtime_error("BMP data ends early");
  TTestImage image(width, height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(b.data()) + offset + rowBytes * (bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * (bits / 8);
      image.At(x, y) = p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  return image;
}

std::string EncodeBmp(const TTestImage& image) {
  uint32_t rowBytes = ((image.Width * 24 + 31) / 32) * 4;
  uint32_t size = 54 + rowBytes * image.Height;
  std::string b = "BM";
  Put32(b, size);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, image.Width);
  Put32(b, image.Height);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = image.Height - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width; ++x) {
      uint32_t p = image.At(x, y);
      b.push_back(char(p & 0xFF));
      b.push_back(char((p >> 8) & 0xFF));
      b.push_back(char((p >> 16) & 0xFF));
    }
    b.append(rowBytes - image.Width * 3, '\0');
  }
  return b;
}

void SavePng(const TTestImage& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string bytes = EncodePng(image);
  out.write(bytes.data(), bytes.size());
  if (!out) throw std::runtime_error("cannot write " + path);
}

TTestImage LoadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(bytes);
}

}  // namespace GuiTest
