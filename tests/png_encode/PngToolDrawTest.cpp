// `pngtool draw` of every valid PngSuite file composited over white, against
// a composite computed here from libpng's raw samples with the codec's
// documented mappings: the gamma table of the gAMA chunk, high bytes of
// 16-bit samples, the colour table for grey and palette cells, raw grey
// values in grey-and-alpha blending, the key colour for binary
// transparency, and the integer blend.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "EncodeTestSupport.h"

namespace {

struct TRgb {
  int R = 0, G = 0, B = 0;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The gamma table a gAMA value gives (identity for none or 0): entry i is
// (i / 255) ^ (1 / (gamma * 2.2)) * 255 rounded to the nearest, halves to even.
std::vector<int> GammaTable(const TDecodedPng& d) {
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = i;
  if (!d.HasGamma || d.Gamma == 0) return table;
  const double e = 1.0 / (d.Gamma / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<int>(std::nearbyint(std::pow(i / 255.0, e) * 255.0));
  return table;
}

int OverWhite(int source, int a) { return (source * a + 255 * (255 - a) + 255) >> 8; }

// The composite the Open command shows for the file.
std::vector<TRgb> ExpectedComposite(const TDecodedPng& d) {
  const std::vector<int> gamma = GammaTable(d);
  const bool wide = d.BitDepth == 16;
  auto high = [&](unsigned v) { return static_cast<int>(wide ? v >> 8 : v); };
  // The colour table: grey ramp over the cells' bits, or the palette.
  const int cellBits = d.BitDepth == 2 ? 4 : std::min(d.BitDepth, 8);
  std::vector<TRgb> table(256);
  if (d.ColorType == 0 || d.ColorType == 4) {
    const int n = 1 << cellBits;
    for (int i = 0; i < n; ++i) {
      const int g = gamma[i * 255 / (n - 1)];
      table[i] = {g, g, g};
    }
  }
  if (d.ColorType == 3)
    for (size_t i = 0; i < d.Palette.size() / 3; ++i)
      table[i] = {gamma[d.Palette[3 * i]], gamma[d.Palette[3 * i + 1]], gamma[d.Palette[3 * i + 2]]};

  // Binary transparency: the key colour and whether there is one.
  bool binary = false;
  TRgb key;
  const bool hasTransparency =
      !d.Transparency.empty() || d.TransparentGrey || d.TransparentRgb[0] || d.TransparentRgb[1] || d.TransparentRgb[2];
  if (d.ColorType == 0 && hasTransparency) binary = true, key = table[d.TransparentGrey & 0xFF];
  if (d.ColorType == 2 && hasTransparency)
    binary = true,
    key = {gamma[d.TransparentRgb[0] & 0xFF], gamma[d.TransparentRgb[1] & 0xFF], gamma[d.TransparentRgb[2] & 0xFF]};
  std::vector<int> alphas(256, 255);
  if (d.ColorType == 3 && !d.Transparency.empty()) {
    int notOpaque = 0;
    for (uint8_t a : d.Transparency) notOpaque += a != 255;
    std::copy(d.Transparency.begin(), d.Transparency.end(), alphas.begin());
    binary = notOpaque == 1;
    for (size_t i = 0; binary && i < d.Transparency.size(); ++i)
      if (d.Transparency[i] == 0) {
        key = table[i];
        break;
      }
  }
  const bool partial = (d.ColorType == 3 && !d.Transparency.empty() && !binary) || d.ColorType == 4 || d.ColorType == 6;

  std::vector<TRgb> out;
  for (uint32_t y = 0; y < d.Height; ++y)
    for (uint32_t x = 0; x < d.Width; ++x) {
      TRgb c;
      switch (d.ColorType) {
        case 0: {
          const unsigned s = d.Sample(x, y, 0);
          c = table[d.BitDepth == 2 ? 5 * s : high(s)];
          break;
        }
        case 2:
          c = {gamma[high(d.Sample(x, y, 0))], gamma[high(d.Sample(x, y, 1))], gamma[high(d.Sample(x, y, 2))]};
          break;
        case 3: {
          const unsigned k = d.Sample(x, y, 0);
          c = table[k];
          if (partial) c = {OverWhite(c.R, alphas[k]), OverWhite(c.G, alphas[k]), OverWhite(c.B, alphas[k])};
          break;
        }
        case 4: {
          const int g = high(d.Sample(x, y, 0)), a = high(d.Sample(x, y, 1));
          c = {OverWhite(g, a), OverWhite(g, a), OverWhite(g, a)};
          break;
        }
        case 6: {
          const int a = high(d.Sample(x, y, 3));
          c = {OverWhite(gamma[high(d.Sample(x, y, 0))], a), OverWhite(gamma[high(d.Sample(x, y, 1))], a),
               OverWhite(gamma[high(d.Sample(x, y, 2))], a)};
          break;
        }
      }
      if (binary && c == key) c = {255, 255, 255};
      out.push_back(c);
    }
  return out;
}

// A 24- or 32-bit BMP file's pixels, top row first.
std::vector<TRgb> ReadBmp(const TBytes& file, int& width, int& height) {
  auto u32 = [&](size_t p) {
    return uint32_t{file[p]} | (file[p + 1] << 8) | (file[p + 2] << 16) | (uint32_t{file[p + 3]} << 24);
  };
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return {};
  const uint32_t offset = u32(10);
  width = static_cast<int32_t>(u32(18));
  const int32_t signedHeight = static_cast<int32_t>(u32(22));
  height = std::abs(signedHeight);
  const int bits = file[28];
  if (bits != 24 && bits != 32) return {};
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  std::vector<TRgb> pixels;
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + stride * static_cast<size_t>(signedHeight > 0 ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &file.at(row + static_cast<size_t>(x) * (bits / 8));
      pixels.push_back({p[2], p[1], p[0]});
    }
  }
  return pixels;
}

class PngToolDraw : public ::testing::TestWithParam<std::string> {};

TEST_P(PngToolDraw, CompositeOverWhiteMatchesTheOneFromLibpngSamples) {
  const std::string in = PngSuiteFile(GetParam());
  const std::string out = ::testing::TempDir() + "pngtool_draw_" + std::to_string(getpid()) + ".bmp";
  const std::string command = std::string(PNGTOOL_PATH) + " draw \"" + in + "\" \"" + out + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int width = 0, height = 0;
  const std::vector<TRgb> drawn = ReadBmp(FileBytes(out), width, height);
  std::remove(out.c_str());
  const TDecodedPng decoded = DecodeWithLibpng(FileBytes(in));
  ASSERT_TRUE(decoded.Error.empty()) << decoded.Error;
  ASSERT_EQ(width, static_cast<int>(decoded.Width));
  ASSERT_EQ(height, static_cast<int>(decoded.Height));
  const std::vector<TRgb> expected = ExpectedComposite(decoded);
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < drawn.size(); ++i)
    ASSERT_EQ(drawn[i], expected[i]) << "pixel (" << i % width << ", " << i / width << "): drawn " << drawn[i].R << ","
                                     << drawn[i].G << "," << drawn[i].B << " expected " << expected[i].R << ","
                                     << expected[i].G << "," << expected[i].B;
}

INSTANTIATE_TEST_SUITE_P(AllValidFiles, PngToolDraw, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

}  // namespace
