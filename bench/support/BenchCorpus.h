#pragma once
// The benchmarks' corpus, generated on the fly from a fixed seed:
// screenshots (flat areas, text-like edges, gradients, or windows over a
// photo wallpaper), a photo-like image,
// an image with alpha and an 8-bit palette image. Samples are top-down in
// PNG order (RGB, RGBA or palette indices).

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class TCorpusKind { Rgb, Rgba, Palette };

struct TCorpusImage {
  std::string Name;
  TCorpusKind Kind = TCorpusKind::Rgb;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Samples;  // Width * channels bytes per row, top row first
  std::vector<uint8_t> Palette;  // 3 bytes per entry (palette images)

  int Channels() const { return Kind == TCorpusKind::Rgb ? 3 : Kind == TCorpusKind::Rgba ? 4 : 1; }
  const uint8_t* Row(int y) const { return Samples.data() + static_cast<size_t>(y) * Width * Channels(); }
};

TCorpusImage MakeScreenshot(int width, int height, uint32_t seed);
TCorpusImage MakePhoto(int width, int height, uint32_t seed);
// Windows over a photo wallpaper.
TCorpusImage MakeScreenshotOnPhoto(int width, int height, uint32_t seed);
TCorpusImage MakeRgbaImage(int width, int height, uint32_t seed);
TCorpusImage MakePaletteImage(int width, int height, uint32_t seed);

// The whole corpus, in the order the benchmark reports it.
std::vector<TCorpusImage> MakeCorpus();

}  // namespace bench
