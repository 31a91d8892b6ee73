#include "tools/resgen/IconArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrane_resgen {
namespace {

struct TColour {
  double R, G, B, A;
};

struct TBox {
  double Left, Top, Right, Bottom;
  bool Contains(double x, double y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

class TIconShape {
 public:
  explicit TIconShape(int size) {
    const int margin = size / 32;
    FTile = {double(margin), double(margin), double(size - margin), double(size - margin)};
    FRadius = 0.2 * size;
    const int inset = static_cast<int>(std::lround(0.2 * size));
    const int arm = static_cast<int>(std::lround(0.22 * size));
    const int stroke = std::max(1, static_cast<int>(std::lround(0.07 * size)));
    AddCornerMarks(inset, size - inset, arm, stroke);
    const int crossWidth = stroke + (size - stroke) % 2;
    const int half = std::max(3, static_cast<int>(std::lround(0.14 * size)));
    const double c = size / 2.0;
    FCross = {{c - half, c - crossWidth / 2.0, c + half, c + crossWidth / 2.0},
              {c - crossWidth / 2.0, c - half, c + crossWidth / 2.0, c + half}};
  }

  // The colour at a point of the icon, before coverage is averaged.
  TColour At(double x, double y) const {
    if (!InTile(x, y)) return {0, 0, 0, 0};
    for (const TBox& b : FCross)
      if (b.Contains(x, y)) return {251, 191, 36, 1};
    for (const TBox& b : FMarks)
      if (b.Contains(x, y)) return {255, 255, 255, 1};
    const double t = (y - FTile.Top) / (FTile.Bottom - FTile.Top);
    return {37 + (30 - 37) * t, 99 + (58 - 99) * t, 235 + (138 - 235) * t, 1};
  }

 private:
  void AddCornerMarks(int low, int high, int arm, int stroke) {
    const double l = low, h = high, a = arm, s = stroke;
    FMarks = {{l, l, l + a, l + s}, {l, l, l + s, l + a},   // top left
              {h - a, l, h, l + s}, {h - s, l, h, l + a},   // top right
              {l, h - s, l + a, h}, {l, h - a, l + s, h},   // bottom left
              {h - a, h - s, h, h}, {h - s, h - a, h, h}};  // bottom right
  }

  bool InTile(double x, double y) const {
    if (!FTile.Contains(x, y)) return false;
    const double cx = std::clamp(x, FTile.Left + FRadius, FTile.Right - FRadius);
    const double cy = std::clamp(y, FTile.Top + FRadius, FTile.Bottom - FRadius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= FRadius * FRadius;
  }

  TBox FTile{};
  double FRadius = 0;
  std::vector<TBox> FMarks;
  std::vector<TBox> FCross;
};

}  // namespace

TIconImage DrawProgramIcon(int size) {
  constexpr int Samples = 8;
  TIconShape shape(size);
  TIconImage image{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < Samples; ++sy)
        for (int sx = 0; sx < Samples; ++sx) {
          TColour c = shape.At(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples);
          r += c.R * c.A, g += c.G * c.A, b += c.B * c.A, a += c.A;
        }
      uint8_t* p = &image.Bgra[(static_cast<size_t>(y) * size + x) * 4];
      if (a > 0) {
        p[0] = static_cast<uint8_t>(std::lround(b / a));
        p[1] = static_cast<uint8_t>(std::lround(g / a));
        p[2] = static_cast<uint8_t>(std::lround(r / a));
      }
      p[3] = static_cast<uint8_t>(std::lround(255 * a / (Samples * Samples)));
    }
  }
  return image;
}

}  // namespace ostrane_resgen
