#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/resources/Icons.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"
#include "tests/resources/IconTestSupport.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tools/resgen/IconArt.h"
#include "tools/resgen/PngFrames.h"

using namespace resources_test;

namespace {

using MainIconReader = TPngIconTest;
using IconImages = TPngIconTest;

// The resource file's own reader picks the nearest image; the system's
// LoadImageA scales one to the asked size instead.
TEST_F(MainIconReader, PicksTheImageClosestToTheAskedSize) {
  const int before = IconLiveCount();
  struct TCase {
    int Cx, Cy, Expected;
  } cases[] = {{40, 40, 48}, {200, 200, 128}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cx);
    TIconHandle icon(LoadImageA(HInstance(), "MAINICON", IMAGE_ICON, c.Cx, c.Cy, LR_DEFAULTCOLOR));
    ASSERT_NE(icon.Image(), nullptr);
    EXPECT_EQ(icon.Image()->Width, c.Expected);
    EXPECT_EQ(icon.Image()->Height, c.Expected);
  }
  EXPECT_EQ(IconLiveCount(), before);
}

// The group lists its five sizes at 32 bits per pixel, each image a PNG
// stream of 8-bit RGBA (colour type 6).
TEST(MainIconGroup, FiveSizesAt32BitsEachAPngStream) {
  const auto resources = HInstance()->Resources();
  const auto group = FindResourceData(resources, TResourceId::Of(RT_GROUP_ICON), TResourceId::Of("MAINICON"));
  ASSERT_GE(group.size(), 6u);
  const auto u16 = [](std::span<const uint8_t> d, size_t at) { return d[at] | (d[at + 1] << 8); };
  const auto u32 = [](std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
  };
  ASSERT_EQ(u16(group, 4), 5);
  ASSERT_EQ(group.size(), 6u + 5 * 14);
  const int sizes[] = {16, 32, 48, 64, 128};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(sizes[i]);
    const auto entry = group.subspan(6 + i * 14, 14);
    EXPECT_EQ(entry[0], sizes[i]);
    EXPECT_EQ(entry[1], sizes[i]);
    EXPECT_EQ(u16(entry, 6), 32);
    const auto image = FindResourceData(resources, TResourceId::Of(RT_ICON), TResourceId::Of(u16(entry, 12)));
    ASSERT_GE(image.size(), 33u);
    EXPECT_EQ(image.size(), uint32_t(entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24));
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, image.begin()));
    EXPECT_EQ(u32(image, 16), uint32_t(sizes[i]));  // IHDR width
    EXPECT_EQ(u32(image, 20), uint32_t(sizes[i]));  // IHDR height
    EXPECT_EQ(image[24], 8);                        // bit depth
    EXPECT_EQ(image[25], 6);                        // colour type: RGBA
  }
}

// A module holding one group "APP" whose only entry is frame id 1.
TBytes ModuleWithFrame(const TBytes& frame, uint16_t groupId = 1) {
  ostrane_resgen::TResourceFileWriter res;
  res.Add(TResourceId::Of(RT_ICON), TResourceId::Of(1), 0, frame);
  res.Add(TResourceId::Of(RT_GROUP_ICON), TResourceId::Of("APP"), 0,
          ostrane_resgen::BuildIconGroup({{4, 4, 32, frame}}, groupId));
  return res.Bytes();
}

TIconImage Checker4x4(uint8_t alpha) {
  TIconImage image{4, 4, TBytes(64)};
  for (int i = 0; i < 16; ++i) {
    image.Bgra[i * 4] = static_cast<uint8_t>(i * 16);
    image.Bgra[i * 4 + 3] = alpha;
  }
  return image;
}

TEST_F(IconImages, DibWithoutAlphaTakesTheMask) {
  TBytes frame = ostrane_resgen::BuildDibIconImage(Checker4x4(0));
  // Mask rows (bottom-up, 4 bytes each) hide the left column.
  for (int row = 0; row < 4; ++row) frame[40 + 64 + row * 4] = 0x80;
  const TBytes bytes = ModuleWithFrame(frame);
  const TResourceModule module(bytes);
  TIconHandle icon(LoadImageA(&module, "APP", IMAGE_ICON, 4, 4, 0));
  ASSERT_NE(icon.Image(), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Pixel(*icon.Image(), x, y)[3], x == 0 ? 0 : 255);
      EXPECT_EQ(Pixel(*icon.Image(), x, y)[0], (y * 4 + x) * 16);
    }
}

TEST_F(IconImages, PngFramesKeepColourAndAlpha) {
  TIconImage image = Checker4x4(0);
  for (int i = 0; i < 16; ++i) image.Bgra[i * 4 + 1] = 200, image.Bgra[i * 4 + 3] = static_cast<uint8_t>(i * 17);
  const TBytes bytes = ModuleWithFrame(ostrane_resgen::EncodePngIconImage(image));
  const TResourceModule module(bytes);
  TIconHandle icon(LoadImageA(&module, "APP", IMAGE_ICON, 4, 4, 0));
  ASSERT_NE(icon.Image(), nullptr);
  EXPECT_EQ(icon.Image()->Bgra, image.Bgra);
}

TEST_F(IconImages, MalformedFramesGiveNone) {
  const TBytes good = ostrane_resgen::BuildDibIconImage(Checker4x4(255));
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    uint16_t GroupId = 1;
  } cases[] = {
      {"frame missing", [](TBytes&) {}, 9},
      {"truncated mask", [](TBytes& b) { b.resize(b.size() - 1); }},
      {"truncated header", [](TBytes& b) { b.resize(20); }},
      {"24 bits per pixel", [](TBytes& b) { PutN(b, 14, 24, 2, false); }},
      {"compressed", [](TBytes& b) { PutN(b, 16, 1, 4, false); }},
      {"odd double height", [](TBytes& b) { PutN(b, 8, 7, 4, false); }},
      {"zero width", [](TBytes& b) { PutN(b, 4, 0, 4, false); }},
      {"huge width", [](TBytes& b) { PutN(b, 4, 0x7FFFFFFF, 4, false); }},
      {"huge header size", [](TBytes& b) { PutN(b, 0, 0xFFFFFFF0, 4, false); }},
      {"broken PNG stream", [](TBytes& b) { b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}; }},
      {"PNG wider than an icon",
       [](TBytes& b) {
         b = ostrane_resgen::EncodePngIconImage(Checker4x4(255));
         PutN(b, 16, 4000, 4, true);
       }},
      {"PNG with a damaged header CRC",
       [](TBytes& b) {
         b = ostrane_resgen::EncodePngIconImage(Checker4x4(255));
         b[29] ^= 0xFF;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes frame = good;
    c.Damage(frame);
    const TBytes bytes = ModuleWithFrame(frame, c.GroupId);
    const TResourceModule module(bytes);
    EXPECT_EQ(LoadImageA(&module, "APP", IMAGE_ICON, 4, 4, 0), 0u);
  }
}

}  // namespace
