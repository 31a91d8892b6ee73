#include "GraphicsTestUtil.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace GraphicsTest {

namespace {

bool ReadCommand(const std::string& command, std::vector<uint8_t>& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  return pclose(pipe) == 0;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

bool RunConvert(const std::string& arguments) {
  return std::system(("convert " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool DecodeWithConvert(const std::string& fileName, TRgbImage& image) {
  std::vector<uint8_t> size;
  if (!ReadCommand("identify -format '%w %h' " + Quote(fileName) + " 2>/dev/null", size)) return false;
  std::string text(size.begin(), size.end());
  if (std::sscanf(text.c_str(), "%d %d", &image.Width, &image.Height) != 2) return false;
  image.Rgb.clear();
  if (!ReadCommand("convert " + Quote(fileName) + " -alpha off -depth 8 rgb:- 2>/dev/null", image.Rgb)) return false;
  return image.Rgb.size() == size_t(image.Width) * image.Height * 3;
}

TRgbImage BitmapPixels(const TBitmap& bitmap) {
  TRgbImage image;
  image.Width = bitmap.Width();
  image.Height = bitmap.Height();
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      COLORREF c = bitmap.PixelColor(x, y);
      image.Rgb.insert(image.Rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  return image;
}

int CountDifferences(const TRgbImage& a, const TRgbImage& b, int bits) {
  if (a.Width != b.Width || a.Height != b.Height || a.Rgb.size() != b.Rgb.size()) return -1;
  uint8_t keep = static_cast<uint8_t>(0xFF00 >> bits);
  int differences = 0;
  for (size_t i = 0; i < a.Rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if ((a.Rgb[i + c] & keep) != (b.Rgb[i + c] & keep)) {
        ++differences;
        break;
      }
  return differences;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> MakeBmp(const TBmpLayout& layout) {
  std::vector<uint8_t> info;
  Put32(info, 40);
  Put32(info, static_cast<uint32_t>(layout.Width));
  Put32(info, static_cast<uint32_t>(layout.Height));
  Put16(info, layout.Planes);
  Put16(info, layout.BitCount);
  Put32(info, layout.Compression);
  Put32(info, static_cast<uint32_t>(layout.Pixels.size()));
  Put32(info, 0);
  Put32(info, 0);
  Put32(info, layout.ColorsUsed);
  Put32(info, 0);
  for (uint32_t m : layout.Masks) Put32(info, m);
  for (uint32_t c : layout.Colors) Put32(info, c);
  std::vector<uint8_t> file = {'B', 'M'};
  uint32_t offset = 14 + static_cast<uint32_t>(info.size());
  Put32(file, offset + static_cast<uint32_t>(layout.Pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), layout.Pixels.begin(), layout.Pixels.end());
  return file;
}

std::string TempFileName(const std::string& suffix) {
  static std::atomic<int> counter{0};
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/ostrane-graphics-" + std::to_string(getpid()) + "-" +
         std::to_string(counter++) + suffix;
}

}  // namespace GraphicsTest
