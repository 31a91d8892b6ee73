#include "bench/support/BenchCorpus.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// Small deterministic generator, so every run encodes the same bytes.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : FState(seed * 2654435761u + 1) {}
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t FState;
};

struct TRgb {
  uint8_t R, G, B;
};

class TCanvasRgb {
 public:
  TCanvasRgb(TCorpusImage& image) : FImage(image) {}
  void Put(int x, int y, TRgb c) {
    if (x < 0 || y < 0 || x >= FImage.Width || y >= FImage.Height) return;
    uint8_t* p = FImage.Samples.data() + (static_cast<size_t>(y) * FImage.Width + x) * 3;
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
  }
  void Fill(int x0, int y0, int w, int h, TRgb c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Put(x, y, c);
  }
  // A horizontal gradient, as title bars have.
  void Gradient(int x0, int y0, int w, int h, TRgb from, TRgb to) {
    for (int x = 0; x < w; ++x) {
      auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * x / std::max(1, w - 1)); };
      TRgb c{mix(from.R, to.R), mix(from.G, to.G), mix(from.B, to.B)};
      for (int y = y0; y < y0 + h; ++y) Put(x0 + x, y, c);
    }
  }
  // A line of text-like glyphs: 6 x 10 cells of dark strokes with a grey
  // anti-aliasing fringe, separated by word gaps.
  void TextLine(int x0, int y0, int width, TRandom& random, TRgb ink) {
    for (int x = x0; x + 6 < x0 + width;) {
      if (random.Below(7) == 0) {
        x += 5;
        continue;
      }
      uint32_t shape = random.Next();
      for (int gy = 0; gy < 10; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
          if (!((shape >> ((gy * 3 + gx) % 31)) & 1)) continue;
          bool edge = gx == 0 || gx == 4 || ((shape >> gy) & 1);
          TRgb c = edge ? TRgb{static_cast<uint8_t>((ink.R + 255) / 2), static_cast<uint8_t>((ink.G + 255) / 2),
                               static_cast<uint8_t>((ink.B + 255) / 2)}
                        : ink;
          Put(x + gx, y0 + gy, c);
        }
      x += 6;
    }
  }

 private:
  TCorpusImage& FImage;
};

void Window(TCanvasRgb& canvas, int x0, int y0, int w, int h, TRandom& random) {
  canvas.Fill(x0, y0, w, h, {212, 208, 200});
  canvas.Fill(x0, y0, w, 1, {255, 255, 255});
  canvas.Fill(x0, y0, 1, h, {255, 255, 255});
  canvas.Fill(x0, y0 + h - 1, w, 1, {64, 64, 64});
  canvas.Fill(x0 + w - 1, y0, 1, h, {64, 64, 64});
  canvas.Gradient(x0 + 3, y0 + 3, w - 6, 18, {10, 36, 106}, {166, 202, 240});
  canvas.TextLine(x0 + 8, y0 + 7, std::min(200, w / 2), random, {255, 255, 255});
  // Toolbar buttons and a white client area with lines of text.
  for (int bx = x0 + 6; bx + 24 < x0 + w - 6; bx += 28) {
    canvas.Fill(bx, y0 + 26, 24, 22, {212, 208, 200});
    canvas.Fill(bx, y0 + 26, 24, 1, {255, 255, 255});
    canvas.Fill(bx, y0 + 47, 24, 1, {128, 128, 128});
    canvas.Fill(bx + 6, y0 + 31, 12, 12,
                {static_cast<uint8_t>(random.Below(256)), static_cast<uint8_t>(random.Below(256)),
                 static_cast<uint8_t>(random.Below(256))});
  }
  int cy = y0 + 54;
  canvas.Fill(x0 + 6, cy, w - 12, h - 60, {255, 255, 255});
  for (int ty = cy + 4; ty + 12 < y0 + h - 6; ty += 16)
    canvas.TextLine(x0 + 10, ty, w - 20 - random.Below(std::max(1, w / 3)), random, {0, 0, 0});
}

// Overlapping windows, then a task bar, over whatever desktop the image holds.
void DrawWindows(TCorpusImage& image, TRandom& random) {
  TCanvasRgb canvas(image);
  const int width = image.Width, height = image.Height;
  int windows = 4 + width / 480;
  for (int k = 0; k < windows; ++k) {
    int w = width / 4 + random.Below(width / 3);
    int h = height / 4 + random.Below(height / 3);
    Window(canvas, random.Below(width - w), random.Below(height - h - 30), w, h, random);
  }
  canvas.Fill(0, height - 30, width, 30, {212, 208, 200});
  canvas.TextLine(width - 80, height - 20, 60, random, {0, 0, 0});
}

}  // namespace

TCorpusImage MakeScreenshot(int width, int height, uint32_t seed) {
  TCorpusImage image{"screenshot " + std::to_string(width) + "x" + std::to_string(height),
                     TCorpusKind::Rgb,
                     width,
                     height,
                     std::vector<uint8_t>(static_cast<size_t>(width) * height * 3),
                     {}};
  TRandom random(seed);
  // Desktop: a vertical gradient under the windows.
  TCanvasRgb canvas(image);
  for (int y = 0; y < height; ++y)
    canvas.Fill(0, y, width, 1, {0, static_cast<uint8_t>(78 + y * 60 / height), static_cast<uint8_t>(152)});
  DrawWindows(image, random);
  return image;
}

TCorpusImage MakeScreenshotOnPhoto(int width, int height, uint32_t seed) {
  TCorpusImage image = MakePhoto(width, height, seed);
  image.Name = "screenshot on photo " + std::to_string(width) + "x" + std::to_string(height);
  TRandom random(seed);
  DrawWindows(image, random);
  return image;
}

TCorpusImage MakePhoto(int width, int height, uint32_t seed) {
  TCorpusImage image{"photo " + std::to_string(width) + "x" + std::to_string(height),
                     TCorpusKind::Rgb,
                     width,
                     height,
                     std::vector<uint8_t>(static_cast<size_t>(width) * height * 3),
                     {}};
  TRandom random(seed);
  // Smooth colour fields of a few low frequencies plus sensor-like grain.
  double phase[6];
  for (double& p : phase) p = random.Below(1000) / 159.0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Samples.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
      double base[3] = {0.5 + 0.3 * std::sin(6.0 * u + phase[0]) * std::cos(4.0 * v + phase[1]),
                        0.5 + 0.3 * std::sin(5.0 * v + phase[2]) * std::cos(3.0 * u + phase[3]),
                        0.4 + 0.3 * std::sin(9.0 * (u + v) + phase[4]) + 0.1 * std::cos(20.0 * u * v + phase[5])};
      for (int c = 0; c < 3; ++c) {
        int grain = random.Below(13) - 6;
        row[3 * x + c] = static_cast<uint8_t>(std::clamp(static_cast<int>(base[c] * 255.0) + grain, 0, 255));
      }
    }
  }
  return image;
}

TCorpusImage MakeRgbaImage(int width, int height, uint32_t seed) {
  TCorpusImage image{"rgba " + std::to_string(width) + "x" + std::to_string(height),
                     TCorpusKind::Rgba,
                     width,
                     height,
                     std::vector<uint8_t>(static_cast<size_t>(width) * height * 4),
                     {}};
  TRandom random(seed);
  // Anti-aliased discs over a transparent background, as icons and
  // overlays have, with a soft shadow ramp.
  struct TDisc {
    double X, Y, R;
    TRgb Colour;
  };
  std::vector<TDisc> discs;
  for (int k = 0; k < 40; ++k)
    discs.push_back({static_cast<double>(random.Below(width)),
                     static_cast<double>(random.Below(height)),
                     20.0 + random.Below(std::max(1, width / 8)),
                     {static_cast<uint8_t>(random.Below(256)), static_cast<uint8_t>(random.Below(256)),
                      static_cast<uint8_t>(random.Below(256))}});
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Samples.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      for (const TDisc& d : discs) {
        double dist = std::hypot(x - d.X, y - d.Y) - d.R;
        if (dist > 8.0) continue;
        double a = dist <= 0.0 ? 1.0 : dist < 1.0 ? 1.0 - dist : 0.25 * (8.0 - dist) / 8.0;
        uint8_t alpha = static_cast<uint8_t>(a * 255.0);
        if (alpha <= p[3]) continue;
        bool shadow = dist >= 1.0;
        p[0] = shadow ? 0 : d.Colour.R;
        p[1] = shadow ? 0 : d.Colour.G;
        p[2] = shadow ? 0 : d.Colour.B;
        p[3] = alpha;
      }
    }
  }
  return image;
}

TCorpusImage MakePaletteImage(int width, int height, uint32_t seed) {
  // A screenshot reduced to a 6 x 7 x 6 colour cube plus greys, the way
  // 8-bit captures look.
  TCorpusImage rgb = MakeScreenshot(width, height, seed);
  TCorpusImage image{"palette " + std::to_string(width) + "x" + std::to_string(height),
                     TCorpusKind::Palette,
                     width,
                     height,
                     std::vector<uint8_t>(static_cast<size_t>(width) * height),
                     {}};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        image.Palette.insert(image.Palette.end(), {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 255 / 6),
                                                   static_cast<uint8_t>(b * 51)});
  while (image.Palette.size() < 256 * 3) {
    uint8_t grey = static_cast<uint8_t>((image.Palette.size() / 3 - 252) * 60);
    image.Palette.insert(image.Palette.end(), {grey, grey, grey});
  }
  for (size_t i = 0; i < image.Samples.size(); ++i) {
    const uint8_t* p = rgb.Samples.data() + 3 * i;
    image.Samples[i] = static_cast<uint8_t>(((p[0] + 25) / 51) * 42 + ((p[1] * 6 + 127) / 255) * 6 + (p[2] + 25) / 51);
  }
  return image;
}

std::vector<TCorpusImage> MakeCorpus() {
  std::vector<TCorpusImage> corpus;
  corpus.push_back(MakeScreenshot(1920, 1080, 1));
  corpus.push_back(MakeScreenshot(3840, 2160, 2));
  corpus.push_back(MakeScreenshotOnPhoto(3840, 2160, 7));
  corpus.push_back(MakePhoto(2000, 1500, 3));
  corpus.push_back(MakeRgbaImage(1024, 768, 4));
  corpus.push_back(MakePaletteImage(1920, 1080, 5));
  return corpus;
}

}  // namespace bench
