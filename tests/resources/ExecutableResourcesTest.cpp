// The running executable's own resources, as the About box reads them: on
// Linux through the resource section's readers, on Windows through the
// system's version functions and LoadImageA over what windres linked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/resources/Icons.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"
#include "tests/resources/IconTestSupport.h"
#include "tests/resources/VersionQuery.h"
#include "tools/resgen/IconArt.h"
#include "tools/resgen/ResourceWriter.h"

using namespace resources_test;

namespace {

// On Windows the system reads the icon images itself.
using MainIcon = TPngIconTest;

// The test executable links the resource library and so carries the
// program's own resources.
TEST(ExecutableVersionInfo, StringTableHoldsTheProgramsValues) {
  struct TCase {
    const char* Key;
    const char* Value;
  } cases[] = {
      {"CompanyName", "Ostrane developers"},
      {"FileDescription", "Captures and saves screen images"},
      {"FileVersion", "1.0.1.2"},
      {"InternalName", "Ostrane.exe"},
      {"LegalCopyright", "Ostrane developers"},
      {"LegalTrademarks", ""},
      {"OriginalFilename", "Ostrane.exe"},
      {"ProductName", "Ostrane"},
      {"ProductVersion", "1.0.0.0"},
      {"Comments", ""},
      // The lookup ignores ASCII case, so the keys the About box's object
      // asks for in their other spelling are found too.
      {"LegalTradeMarks", ""},
      {"OriginalFileName", "Ostrane.exe"},
      {"productname", "Ostrane"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(QueryString(SelfPath(), std::string("StringFileInfo\\040904E4\\") + c.Key), c.Value);
    EXPECT_EQ(QueryString(SelfPath(), std::string("\\StringFileInfo\\040904E4\\") + c.Key), c.Value);
  }
  EXPECT_EQ(QueryString(SelfPath(), "StringFileInfo\\040904E4\\NoSuchKey"), std::nullopt);
  EXPECT_EQ(QueryString(SelfPath(), "StringFileInfo\\040704B0\\ProductName"), std::nullopt);
}

// The resource keeps the standard spelling of the two keys whose letter
// case differs from the names the About box's object asks for.
TEST(ExecutableVersionInfo, KeysKeepTheirResourceSpelling) {
  const std::string path = SelfPath();
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> buffer(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()));
  const auto contains = [&](const std::string& key) {
    ostrane_resgen::TBytes utf16 = ostrane_resgen::Utf16Z(key);
    utf16.resize(utf16.size() - 2);
    return std::search(buffer.begin(), buffer.end(), utf16.begin(), utf16.end()) != buffer.end();
  };
  EXPECT_TRUE(contains("LegalTrademarks"));
  EXPECT_TRUE(contains("OriginalFilename"));
  EXPECT_FALSE(contains("LegalTradeMarks"));
  EXPECT_FALSE(contains("OriginalFileName"));
}

TEST(ExecutableVersionInfo, FixedPartAndTranslation) {
  const std::string path = SelfPath();
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> buffer(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00010002u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00010002u);
  EXPECT_EQ(fixed.dwFileOS, VOS__WINDOWS32);
  EXPECT_EQ(fixed.dwFileType, VFT_APP);
  EXPECT_EQ(fixed.dwFileFlags, 0u);

  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* words = static_cast<const uint8_t*>(value);
  EXPECT_EQ(words[0] | (words[1] << 8), 0x0409);
  EXPECT_EQ(words[2] | (words[3] << 8), 0x04E4);
}

TEST_F(MainIcon, EverySizeOfTheGroupAndThirtyTwoForNone) {
  const int before = IconLiveCount();
  struct TCase {
    int Cx, Cy, Expected;
  } cases[] = {{64, 64, 64}, {16, 16, 16}, {32, 32, 32}, {48, 48, 48}, {128, 128, 128}, {0, 0, 32}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cx);
    TIconHandle icon(LoadImageA(HInstance(), "MAINICON", IMAGE_ICON, c.Cx, c.Cy, LR_DEFAULTCOLOR));
    ASSERT_NE(icon.Image(), nullptr);
    EXPECT_EQ(icon.Image()->Width, c.Expected);
    EXPECT_EQ(icon.Image()->Height, c.Expected);
    EXPECT_EQ(icon.Image()->Bgra.size(), size_t(c.Expected) * c.Expected * 4);
  }
  EXPECT_EQ(IconLiveCount(), before);
}

TEST_F(MainIcon, ImageIsTheDrawnDesignTopRowFirst) {
  TIconHandle icon(LoadImageA(HInstance(), "mainicon", IMAGE_ICON, 64, 64, 0));
  ASSERT_NE(icon.Image(), nullptr);
  const TIconImage& image = *icon.Image();
  EXPECT_EQ(Pixel(image, 0, 0)[3], 0);  // rounded corner: transparent
  const uint8_t* centre = Pixel(image, 32, 32);
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[2], 200);  // amber crosshair: red and green high, blue low
  EXPECT_LT(centre[0], 100);
  // The white corner mark at the top left, the blue tile beside it.
  EXPECT_EQ(Pixel(image, 14, 14)[0], 255);
  const uint8_t* tile = Pixel(image, 8, 30);
  EXPECT_GT(tile[0], tile[2]);
  // Top rows are lighter blue than bottom rows (rows come top-down).
  EXPECT_GT(Pixel(image, 8, 10)[1], Pixel(image, 8, 54)[1]);
  EXPECT_EQ(image.Bgra, ostrane_resgen::DrawProgramIcon(64).Bgra);
}

TEST_F(MainIcon, MissingModuleGroupOrKindGivesNone) {
  EXPECT_EQ(LoadImageA(HInstance(), "NOICON", IMAGE_ICON, 64, 64, 0), 0u);
  EXPECT_EQ(LoadImageA(HInstance(), "MAINICON", IMAGE_BITMAP, 64, 64, 0), 0u);
  EXPECT_EQ(LoadImageA(nullptr, "MAINICON", IMAGE_ICON, 64, 64, 0), 0u);
  EXPECT_EQ(LoadImageA(HInstance(), nullptr, IMAGE_ICON, 64, 64, 0), 0u);
  const TResourceModule empty({});
  EXPECT_EQ(LoadImageA(&empty, "MAINICON", IMAGE_ICON, 64, 64, 0), 0u);
}

TEST(IconHandles, CreateReadAndDestroy) {
  const int before = IconLiveCount();
  HICON icon = CreateIconFromImage(ostrane_resgen::DrawProgramIcon(16));
  ASSERT_TRUE(icon);
  EXPECT_EQ(IconLiveCount(), before + 1);
  ASSERT_NE(GetIconImage(icon), nullptr);
  EXPECT_EQ(GetIconImage(icon)->Width, 16);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(GetIconImage(icon), nullptr);
  EXPECT_EQ(IconLiveCount(), before);
}

}  // namespace
