// pngtool decode against libpng: the PAM file holds, top row first, the
// colours the pixel buffer shows (libpng's samples through the gamma table)
// and the alpha of the alpha plane or of the palette's transparency chunk.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PngTestSupport.h"

namespace {

struct TRgbaImage {
  uint32_t Width = 0, Height = 0;
  uint32_t Gamma = 0;  // gAMA value, 0 when absent
  TBytes Pixels;       // 4 bytes a pixel, top row first
};

// libpng's decode to 8-bit RGBA: high bytes of 16-bit samples, grey spread
// to 8 bits, palette colours, alpha from tRNS for palette images only.
bool DecodeRgba(const std::string& fileName, TRgbaImage& image) {
  FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.Width = png_get_image_width(png, info);
  image.Height = png_get_image_height(png, info);
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma)) image.Gamma = static_cast<uint32_t>(gamma);
  const int colorType = png_get_color_type(png, info);
  png_set_strip_16(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.Pixels.assign(size_t{image.Width} * image.Height * 4, 0);
  std::vector<png_bytep> rows;
  for (uint32_t y = 0; y < image.Height; ++y) rows.push_back(&image.Pixels[size_t{y} * image.Width * 4]);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// The header line and the PAM file pngtool writes; false when it fails.
bool RunDecode(const std::string& input, const std::string& output, std::string& line) {
  const std::string command = std::string(PNGTOOL_PATH) + " decode " + input + " " + output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  line.clear();
  while (std::fgets(buffer, sizeof buffer, pipe)) line += buffer;
  return pclose(pipe) == 0;
}

TEST(PngToolDecode, PamHoldsTheShownColoursAndAlpha) {
  const std::string output = (std::filesystem::temp_directory_path() / "ostrane-pngtool-decode.pam").string();
  for (const char* name : {"basn0g02.png", "basn0g16.png", "basi3p04.png", "tbbn3p08.png", "basn4a16.png",
                           "basi6a08.png", "basn2c16.png", "tbrn2c08.png", "g10n0g16.png", "g25n3p04.png"}) {
    SCOPED_TRACE(name);
    const std::string input = std::string("../shared/pngsuite/") + name;
    TRgbaImage want;
    ASSERT_TRUE(DecodeRgba(input, want));
    std::string line;
    ASSERT_TRUE(RunDecode(input, output, line)) << line;
    EXPECT_EQ(line.rfind("width " + std::to_string(want.Width) + " height " + std::to_string(want.Height) + " ", 0), 0u)
        << line;
    const TBytes pam = ReadFileBytes(output);
    const std::string header = "P7\nWIDTH " + std::to_string(want.Width) + "\nHEIGHT " + std::to_string(want.Height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    ASSERT_EQ(std::string(pam.begin(), pam.begin() + std::min(pam.size(), header.size())), header);
    ASSERT_EQ(pam.size(), header.size() + want.Pixels.size());
    const double exponent = want.Gamma ? 1.0 / (want.Gamma / 100000.0 * 2.2) : 1.0;
    for (size_t i = 0; i < want.Pixels.size(); ++i) {
      const uint8_t v = want.Pixels[i];
      const int expected = i % 4 == 3 ? v : int(std::nearbyint(std::pow(v / 255.0, exponent) * 255.0));
      ASSERT_EQ(int(pam[header.size() + i]), expected) << "pixel " << i / 4 << " channel " << i % 4;
    }
  }
  std::filesystem::remove(output);
}

}  // namespace
