#include "tests/support/LibpngReference.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace {

struct TCloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

void ExpandToRgba8(png_structp png, png_infop info, int colorType) {
  png_set_strip_16(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

// libpng reports failures by a long jump past this function, so what it
// fills is owned by the caller.
void ReadImage(png_structp png, png_infop info, TLibpngOutput output, TLibpngImage& image,
               std::vector<png_bytep>& rows) {
  png_read_info(png, info);
  image.Width = png_get_image_width(png, info);
  image.Height = png_get_image_height(png, info);
  image.BitDepth = png_get_bit_depth(png, info);
  image.ColorType = png_get_color_type(png, info);
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma)) image.Gamma = static_cast<uint32_t>(gamma);
  png_colorp palette = nullptr;
  int paletteSize = 0;
  if (png_get_PLTE(png, info, &palette, &paletteSize)) image.Palette.assign(palette, palette + paletteSize);
  png_bytep trans = nullptr;
  int transCount = 0;
  png_color_16p transColor = nullptr;
  if (png_get_tRNS(png, info, &trans, &transCount, &transColor) && image.ColorType == PNG_COLOR_TYPE_PALETTE)
    image.Transparency.assign(trans, trans + transCount);
  if (output == TLibpngOutput::Rgba8) ExpandToRgba8(png, info, image.ColorType);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.Rows.assign(image.Height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
  for (std::vector<uint8_t>& row : image.Rows) rows.push_back(row.data());
  png_read_image(png, rows.data());
}

}  // namespace

bool DecodeWithLibpng(const std::string& fileName, TLibpngOutput output, TLibpngImage& image) {
  std::unique_ptr<FILE, TCloseFile> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return false;
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  ReadImage(png, info, output, image, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
