#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <zlib.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Picture.h"
#include "png/Crc32.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/graphics_formats/FormatTestSupport.h"
#include "tests/support/TestData.h"

namespace {

struct TIconImage {
  std::vector<uint8_t> Bytes;
  int Width, Height, BitCount;
};

// An icon file of the images, each entry pointing at its data.
std::vector<uint8_t> IconFile(const std::vector<TIconImage>& images) {
  TBytesWriter w;
  w.U16(0).U16(1).U16(static_cast<uint16_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const TIconImage& image : images) {
    w.U8(static_cast<uint8_t>(image.Width)).U8(static_cast<uint8_t>(image.Height)).U8(0).U8(0);
    w.U16(1).U16(static_cast<uint16_t>(image.BitCount)).U32(static_cast<uint32_t>(image.Bytes.size())).U32(offset);
    offset += static_cast<uint32_t>(image.Bytes.size());
  }
  for (const TIconImage& image : images) w.Bytes(image.Bytes);
  return w.Result();
}

// A BMP icon image: pixels top-down as 0xAARRGGBB, transparent where the
// mask says so.
TIconImage BmpImage(int width, int height, int bitCount, const std::vector<uint32_t>& pixels,
                    const std::vector<bool>& masked) {
  TBytesWriter w;
  w.U32(40).I32(width).I32(2 * height).U16(1).U16(static_cast<uint16_t>(bitCount)).U32(0).U32(0);
  w.I32(0).I32(0).U32(0).U32(0);
  size_t rowBytes = (width * bitCount / 8 + 3) / 4 * 4;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[y * width + x];
      w.U8(p & 0xFF).U8((p >> 8) & 0xFF).U8((p >> 16) & 0xFF);
      if (bitCount == 32) w.U8(p >> 24);
    }
    w.Zeros(rowBytes - width * bitCount / 8);
  }
  size_t maskRow = (width + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < width; ++x)
      if (masked[y * width + x]) row[x / 8] |= 0x80 >> (x % 8);
    w.Bytes(row);
  }
  return {w.Result(), width, height, bitCount};
}

std::vector<uint8_t> FileBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::unique_ptr<TIcon> Load(const std::vector<uint8_t>& bytes) {
  auto icon = std::make_unique<TIcon>();
  TMemoryStream stream(bytes);
  icon->ReadFromStream(stream);
  return icon;
}

// Drawn over a canvas of one colour.
std::unique_ptr<TBitmap> DrawOver(TIcon& icon, TColor background, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  WhiteCanvas(*bitmap, width, height);
  bitmap->Canvas().Brush().SetColor(background);
  bitmap->Canvas().FillRect(RECT{0, 0, width, height});
  bitmap->Canvas().StretchDraw(RECT{0, 0, width, height}, icon);
  return bitmap;
}

}  // namespace

TEST(Icon, MaskKeepsWhatTheCanvasHeld) {
  std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
  std::vector<bool> masked = {false, true, false, true};
  for (int bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    std::unique_ptr<TIcon> icon = Load(IconFile({BmpImage(2, 2, bitCount, pixels, masked)}));
    EXPECT_EQ(icon->Width(), 2);
    EXPECT_TRUE(icon->Transparent());
    std::unique_ptr<TBitmap> bitmap = DrawOver(*icon, clSilver, 2, 2);
    EXPECT_EQ(PixelOf(*bitmap, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(*bitmap, 1, 0), 0xC0C0C0u);
    EXPECT_EQ(PixelOf(*bitmap, 0, 1), 0x0000FFu);
    EXPECT_EQ(PixelOf(*bitmap, 1, 1), 0xC0C0C0u);
  }
}

TEST(Icon, AlphaChannelBlendsAndOverridesTheMask) {
  // Opaque red, half-transparent blue, fully transparent green.
  std::vector<uint32_t> pixels = {0xFFFF0000, 0x800000FF, 0x0000FF00, 0xFF000000};
  std::unique_ptr<TIcon> icon = Load(IconFile({BmpImage(2, 2, 32, pixels, {false, false, false, true})}));
  std::unique_ptr<TBitmap> bitmap = DrawOver(*icon, clWhite, 2, 2);
  EXPECT_EQ(PixelOf(*bitmap, 0, 0), 0xFF0000u);
  uint32_t half = PixelOf(*bitmap, 1, 0);
  EXPECT_NEAR(int(half >> 16), 127, 2);
  EXPECT_EQ(half & 0xFF, 0xFFu);
  EXPECT_EQ(PixelOf(*bitmap, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(*bitmap, 1, 1), 0x000000u) << "the mask plays no part beside alpha";
}

TEST(Icon, LargestDeepestImageIsShownAndScaled) {
  std::vector<uint32_t> small(4, 0x00FF00), large(16, 0xFF0000);
  std::unique_ptr<TIcon> icon = Load(
      IconFile({BmpImage(2, 2, 24, small, std::vector<bool>(4)), BmpImage(4, 4, 24, large, std::vector<bool>(16))}));
  EXPECT_EQ(icon->Width(), 4);
  std::unique_ptr<TBitmap> bitmap = DrawOver(*icon, clWhite, 8, 8);
  EXPECT_EQ(PixelOf(*bitmap, 7, 7), 0xFF0000u);
}

TEST(Icon, PngImagesThroughTheRegisteredReader) {
  PngCodecStartup();
  std::vector<uint8_t> png = FileBytes(PngSuiteFile("basn6a08.png").c_str());
  ASSERT_FALSE(png.empty());
  std::vector<uint8_t> file = IconFile({{png, 32, 32, 32}});
  TIcon::RegisterPngEntryReader(TGraphicClass());
  try {
    Load(file);
    ADD_FAILURE() << "read without a reader";
  } catch (const EInvalidGraphic& error) {
    EXPECT_EQ(error.Message(), RtlText::SNoIconPngReader);
  }
  TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
  std::unique_ptr<TIcon> icon = Load(file);
  EXPECT_TRUE(icon->HoldsPngImage());
  EXPECT_EQ(icon->Width(), 32);
  std::unique_ptr<TBitmap> bitmap = DrawOver(*icon, clWhite, 32, 32);
  EXPECT_EQ(PixelOf(*bitmap, 0, 0), 0xFFFFFFu) << "transparent corner shows the canvas";
  // A damaged PNG image makes a bad icon, not a codec error.
  std::vector<uint8_t> bad = png;
  bad[29] ^= 0x55;
  EXPECT_THROW(Load(IconFile({{bad, 32, 32, 32}})), EInvalidGraphic);
  TIcon::RegisterPngEntryReader(TGraphicClass());
  PngCodecShutdown();
}

namespace {

void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<uint8_t>(data.size() >> shift));
  const auto* typeBytes = reinterpret_cast<const uint8_t*>(type);
  png.insert(png.end(), typeBytes, typeBytes + 4);
  png.insert(png.end(), data.begin(), data.end());
  uint32_t crc = ChunkCrc(typeBytes, data.data(), data.size());
  for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<uint8_t>(crc >> shift));
}

// An 8-bit RGBA PNG of one colour whose alpha rises from 0 in the top row
// to 255 in the bottom one, written here so the fixture does not depend on
// any other program's choices.
std::vector<uint8_t> VerticalAlphaPng(int size, uint32_t rgb) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(0);  // filter type None
    for (int x = 0; x < size; ++x)
      rows.insert(rows.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(y * 255 / (size - 1))});
  }
  uLongf packedSize = compressBound(rows.size());
  std::vector<uint8_t> packed(packedSize);
  EXPECT_EQ(compress(packed.data(), &packedSize, rows.data(), rows.size()), Z_OK);
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  for (uint32_t v : {uint32_t(size), uint32_t(size)})
    for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<uint8_t>(v >> shift));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PngChunk(png, "IHDR", header);
  PngChunk(png, "IDAT", packed);
  PngChunk(png, "IEND", {});
  return png;
}

// Whether the icon file's entry of the given width (0 for 256) holds a PNG.
bool EntryIsPng(const std::vector<uint8_t>& file, uint8_t width) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 6) return false;
  size_t count = file[4] | (file[5] << 8);
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
    const uint8_t* entry = file.data() + 6 + 16 * i;
    size_t offset = entry[12] | (entry[13] << 8) | (entry[14] << 16) | (size_t(entry[15]) << 24);
    if (entry[0] == width && offset + 8 <= file.size()) return std::equal(signature, signature + 8, file.data() + offset);
  }
  return false;
}

// The 256-pixel lime image drawn over black: the alpha ramp shows as green.
void ExpectLimeRamp(TIcon& icon) {
  ASSERT_EQ(icon.Width(), 256);
  ASSERT_EQ(icon.Height(), 256);
  std::unique_ptr<TBitmap> drawn = DrawOver(icon, clBlack, 256, 256);
  EXPECT_EQ(PixelOf(*drawn, 100, 0), 0x000000u) << "alpha 0 at the top";
  EXPECT_NEAR(int((PixelOf(*drawn, 100, 255) >> 8) & 0xFF), 255, 2);
  EXPECT_NEAR(int((PixelOf(*drawn, 100, 128) >> 8) & 0xFF), 128, 3);
  EXPECT_EQ(PixelOf(*drawn, 100, 128) & 0xFF00FF, 0u) << "no red or blue from anywhere";
}

class IconPngEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    PngCodecStartup();
    TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
  }
  void TearDown() override {
    TIcon::RegisterPngEntryReader(TGraphicClass());
    PngCodecShutdown();
  }
};

}  // namespace

// A 256-pixel PNG entry beside a small BMP one: the PNG is the image shown.
TEST_F(IconPngEntries, LargePngEntryIsShownAndBlends) {
  std::vector<uint32_t> small(16 * 16, 0xFF0000);
  std::vector<uint8_t> file = IconFile({BmpImage(16, 16, 24, small, std::vector<bool>(small.size())),
                                        {VerticalAlphaPng(256, 0x00FF00), 0, 0, 32}});
  std::unique_ptr<TIcon> icon = Load(file);
  EXPECT_TRUE(icon->HoldsPngImage());
  ExpectLimeRamp(*icon);
}

// Icons written by another program (ImageMagick, test-only): a 32-bit BMP
// image, and a 256-pixel image beside a 16-pixel one, stored as PNG or as
// BMP as that writer chooses; the reader must show either the same way.
TEST_F(IconPngEntries, FilesOfAnotherWriterLoadAndBlend) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ostrane-icons-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::string small = (folder / "small.ico").string(), large = (folder / "large.ico").string();
  std::string command = "convert -size 48x32 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel " + small +
                        " && convert -size 256x256 xc:lime -alpha set -channel A -fx 'j/h' +channel -define "
                        "icon:auto-resize=256,16 " +
                        large;
  if (std::system(command.c_str()) != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  std::vector<uint8_t> smallBytes = FileBytes(small.c_str()), largeBytes = FileBytes(large.c_str());
  std::filesystem::remove_all(folder);

  std::unique_ptr<TIcon> gradient = Load(smallBytes);
  EXPECT_EQ(gradient->HoldsPngImage(), EntryIsPng(smallBytes, 48));
  ASSERT_EQ(gradient->Width(), 48);
  ASSERT_EQ(gradient->Height(), 32);
  std::unique_ptr<TBitmap> drawn = DrawOver(*gradient, clWhite, 48, 32);
  EXPECT_EQ(PixelOf(*drawn, 0, 0), 0xFFFFFFu) << "alpha 0 on the left";
  uint32_t topRight = PixelOf(*drawn, 47, 0);
  EXPECT_GT(topRight >> 16, 0xF0u);
  EXPECT_LT(topRight & 0xFF, 0x10u);
  uint32_t bottomRight = PixelOf(*drawn, 47, 31);
  EXPECT_GT(bottomRight & 0xFF, 0xF0u);
  EXPECT_LT(bottomRight >> 16, 0x10u);

  std::unique_ptr<TIcon> lime = Load(largeBytes);
  EXPECT_EQ(lime->HoldsPngImage(), EntryIsPng(largeBytes, 0)) << "the 256-pixel image is the one shown";
  ExpectLimeRamp(*lime);
}

TEST(Icon, UnsoundFilesAreInvalidGraphics) {
  std::vector<uint8_t> good = IconFile({BmpImage(2, 2, 24, std::vector<uint32_t>(4), std::vector<bool>(4))});
  std::vector<std::vector<uint8_t>> cases = {{}, {0, 0, 1, 0}, std::vector<uint8_t>(good.begin(), good.begin() + 30)};
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bad = good;
    bad[at] = value;
    cases.push_back(bad);
  };
  changed(2, 3);        // not an icon or cursor
  changed(4, 0);        // no images
  changed(17, 0x10);    // image offset past the end
  changed(14, 0xFF);    // image size past the end
  changed(22 + 12, 2);  // two planes
  changed(22 + 14, 7);  // bit count
  for (const std::vector<uint8_t>& bytes : cases) {
    try {
      Load(bytes);
      ADD_FAILURE() << "loaded " << bytes.size() << " bytes";
    } catch (const EInvalidGraphic& error) {
      EXPECT_EQ(error.Message(), RtlText::SInvalidIcon);
    }
  }
  // Every cut of a sound file fails cleanly.
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_THROW(Load(std::vector<uint8_t>(good.begin(), good.begin() + length)), EInvalidGraphic);
}

namespace {

// A PNG signature and a 1-bit grey header chunk, then `rest` bytes: enough
// for the codec's checks on the header, which come before any buffer.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height, size_t rest) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<uint8_t>(v >> shift));
  png.insert(png.end(), {1, 0, 0, 0, 0});
  const uint32_t crc = ChunkCrc(&png[12], &png[16], 13);
  for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<uint8_t>(crc >> shift));
  png.resize(png.size() + rest, 0);
  return png;
}

std::string LoadError(const std::vector<uint8_t>& file) {
  try {
    Load(file);
  } catch (const Exception& error) {
    return error.Message();
  }
  return "";
}

}  // namespace

// An entry's image is held to the entry's own bytes, not the file's: a PNG
// image too short for its header fails as a bad icon even with more bytes
// after it, a DIB image needs its colour rows inside the entry. A PNG
// image above 2^28 pixels is too large, as in a file of its own.
TEST(Icon, ImageSizesAreBoundedByTheEntry) {
  PngCodecStartup();
  TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
  // 16384 x 16385 one-bit rows inflate from 32532 bytes at the least.
  const std::vector<uint8_t> filler(40000, 0);
  const TIconImage wide = {PngHeaderOnly(16384, 16385, 32532), 0, 0, 32};
  const TIconImage short_ = {PngHeaderOnly(16384, 16385, 32531), 0, 0, 32};
  EXPECT_EQ(LoadError(IconFile({wide})), "Out of memory");
  EXPECT_EQ(LoadError(IconFile({short_, {filler, 1, 1, 1}})), RtlText::SInvalidIcon);
  // 1024 rows of 128 bytes after a 40-byte header and two colours.
  TBytesWriter dib;
  dib.U32(40).I32(1024).I32(2048).U16(1).U16(1).U32(0).U32(0).I32(0).I32(0).U32(0).U32(0).U32(0).U32(0xFFFFFF);
  dib.Zeros(1024 * 128);
  std::vector<uint8_t> rows = dib.Result();
  EXPECT_EQ(LoadError(IconFile({{rows, 0, 0, 1}})), "");
  rows.pop_back();
  EXPECT_EQ(LoadError(IconFile({{rows, 0, 0, 1}, {filler, 1, 1, 1}})), RtlText::SInvalidIcon);
  TIcon::RegisterPngEntryReader(TGraphicClass());
  PngCodecShutdown();
}

TEST(Icon, WritesTheFileAsRead) {
  std::vector<uint8_t> file = IconFile({BmpImage(2, 2, 24, std::vector<uint32_t>(4), std::vector<bool>(4))});
  std::unique_ptr<TIcon> icon = Load(file);
  TMemoryStream out;
  icon->WriteToStream(out);
  EXPECT_EQ(out.Bytes(), file);
  TIcon copy;
  copy.CopyFrom(icon.get());
  EXPECT_EQ(copy.Width(), 2);
}

TEST(Icon, RegisteredBetweenMetafilesAndBitmaps) {
  RegisterPlatformGraphicFormats();
  std::vector<std::string> extensions;
  for (const TFileFormat& format : TPicture::FileFormats()) extensions.push_back(format.Extension);
  auto at = [&](const std::string& ext) {
    return std::find(extensions.begin(), extensions.end(), ext) - extensions.begin();
  };
  EXPECT_LT(at("wmf"), at("emf"));
  EXPECT_LT(at("emf"), at("ico"));
  EXPECT_LT(at("ico"), at("bmp"));
  EXPECT_LT(at("bmp"), at("jpeg"));
  EXPECT_LT(at("jpeg"), at("jpg"));
  EXPECT_EQ(TPicture::FindGraphicClass("ico"), TGraphicClass::Of<TIcon>());
  EXPECT_EQ(TPicture::FindGraphicClass("jpg"), TGraphicClass::Of<TJPEGImage>());
}
