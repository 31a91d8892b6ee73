// The picture: its bitmap accessor, the format registry and loading and
// saving through it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "GraphicsTestUtil.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

using namespace GraphicsTest;

namespace {

class TOtherGraphic : public TGraphic {
  OSTRANE_CLASS(TOtherGraphic, TGraphic)
 public:
  void DrawOnCanvas(TCanvas&, const RECT&) override {}
  bool IsEmpty() const override { return false; }
  int ImageWidth() const override { return 1; }
  int ImageHeight() const override { return 1; }
  void SetImageWidth(int) override {}
  void SetImageHeight(int) override {}
  void ReadFromStream(TStream&) override { ++Loads; }
  void WriteToStream(TStream&) override {}
  static inline int Loads = 0;
};

bool FileExists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPlatformGraphicFormats(); }
  void TearDown() override {
    TPicture::UnregisterGraphicClass(TGraphicClass::Of<TOtherGraphic>());
    for (const std::string& name : FFiles) std::remove(name.c_str());
  }
  std::string NewFile(const std::string& suffix) {
    FFiles.push_back(TempFileName(suffix));
    return FFiles.back();
  }
  std::vector<std::string> FFiles;
};

TEST_F(PictureTest, PlatformFormatsRegisterOnce) {
  RegisterPlatformGraphicFormats();
  int bitmaps = 0;
  for (const TFileFormat& format : TPicture::FileFormats())
    if (format.GraphicClass == TGraphicClass::Of<TBitmap>()) {
      ++bitmaps;
      EXPECT_EQ(format.Extension, "bmp");
      EXPECT_EQ(format.Description, "Bitmaps");
    }
  EXPECT_EQ(bitmaps, 1);
}

TEST_F(PictureTest, RegistryIsSearchedFromTheLastEntryInLowerCase) {
  EXPECT_TRUE(TPicture::FindGraphicClass("bmp") == TGraphicClass::Of<TBitmap>());
  TPicture::RegisterFileFormat("BMP", "Other", TGraphicClass::Of<TOtherGraphic>());
  EXPECT_EQ(TPicture::FileFormats().back().Extension, "bmp");
  EXPECT_TRUE(TPicture::FindGraphicClass("bmp") == TGraphicClass::Of<TOtherGraphic>());
  EXPECT_TRUE(TPicture::FindGraphicClass("BmP") == TGraphicClass::Of<TOtherGraphic>());
  TPicture::UnregisterGraphicClass(TGraphicClass::Of<TOtherGraphic>());
  EXPECT_TRUE(TPicture::FindGraphicClass("bmp") == TGraphicClass::Of<TBitmap>());
  EXPECT_FALSE(TPicture::FindGraphicClass("gif"));
}

TEST_F(PictureTest, LoadFromFileUsesTheExtensionsClass) {
  TPicture::RegisterFileFormat("other", "Other", TGraphicClass::Of<TOtherGraphic>());
  std::string name = NewFile(".OTHER");
  std::ofstream(name) << "x";
  TPicture picture;
  int loads = TOtherGraphic::Loads;
  picture.LoadFromFile(name);
  ASSERT_TRUE(picture.Graphic());
  EXPECT_TRUE(picture.Graphic()->Is<TOtherGraphic>());
  EXPECT_EQ(TOtherGraphic::Loads, loads + 1);
}

TEST_F(PictureTest, UnknownExtensionsAndMissingFilesFail) {
  TPicture picture;
  picture.Bitmap().SetSize(2, 2);
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/picture.GIF", "Unknown picture file extension (.gif)"},
      {"/tmp/dir.with.dot/noextension", "Unknown picture file extension (.)"},
  };
  for (const auto& [name, message] : cases) {
    try {
      picture.LoadFromFile(name);
      ADD_FAILURE() << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  EXPECT_THROW(picture.LoadFromFile("/nonexistent/folder/x.bmp"), EFOpenError);
  EXPECT_EQ(picture.Width(), 2);  // the old graphic stays
}

TEST_F(PictureTest, BitmapAccessorReplacesMissingAndOtherGraphics) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  EXPECT_EQ(picture.Graphic(), nullptr);
  TBitmap& first = picture.Bitmap();
  EXPECT_TRUE(first.Empty());
  EXPECT_EQ(&picture.Bitmap(), &first);
  first.SetSize(3, 3);
  EXPECT_GE(changes, 2);  // the new bitmap, then its sizing

  picture.AdoptGraphic(std::make_unique<TOtherGraphic>());
  TBitmap& second = picture.Bitmap();
  EXPECT_TRUE(second.Empty());
  EXPECT_TRUE(picture.Graphic()->Is<TBitmap>());
}

TEST_F(PictureTest, SaveAndLoadABitmapFile) {
  std::string name = NewFile(".Bmp");
  TPicture picture;
  picture.SaveToFile(name);
  EXPECT_FALSE(FileExists(name));  // nothing to write

  picture.Bitmap().SetPixelFormat(TPixelFormat::pf24bit);
  picture.Bitmap().SetSize(5, 4);
  picture.Bitmap().Canvas().Brush().SetColor(clNavy);
  picture.Bitmap().Canvas().FillRect(RECT{0, 0, 2, 2});
  picture.SaveToFile(name);

  TPicture loaded;
  loaded.LoadFromFile(name);
  ASSERT_TRUE(loaded.Graphic() && loaded.Graphic()->Is<TBitmap>());
  EXPECT_EQ(loaded.Width(), 5);
  EXPECT_EQ(loaded.Bitmap().PixelColor(1, 1), RGB(0, 0, 0x80));
  EXPECT_TRUE(loaded.Bitmap().Equals(picture.Bitmap()));
}

TEST_F(PictureTest, AssigningCopiesTheGraphic) {
  TPicture source;
  source.Bitmap().SetSize(4, 4);
  TPicture copy;
  copy.CopyFrom(&source);
  ASSERT_NE(copy.Graphic(), source.Graphic());
  EXPECT_EQ(copy.Width(), 4);
  source.Bitmap().SetSize(1, 1);
  EXPECT_EQ(copy.Width(), 4);

  TBitmap bitmap;
  bitmap.CopyFrom(&copy);  // a picture hands over its graphic
  EXPECT_EQ(bitmap.Width(), 4);
  copy.CopyFrom(nullptr);
  EXPECT_EQ(copy.Graphic(), nullptr);
}

}  // namespace
