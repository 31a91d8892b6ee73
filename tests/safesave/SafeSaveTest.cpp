// The safe save on its own, on every system: the file is replaced only once
// the whole image is written, names outside ASCII work, and nothing is left
// beside the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "imagefiles/SafeSave.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "tests/safesave/SafeSaveTestSupport.h"

namespace fs = std::filesystem;
using namespace safesave_test;

TEST_F(SafeSaveTest, NewAndReplacedFilesHoldTheWholeImageAndNothingElseStays) {
  TBitmap small, large;
  small.SetSize(3, 2);
  large.SetSize(40, 30);
  const std::string name = Path("image.bmp");
  SaveGraphicToFile(small, name);
  EXPECT_EQ(FileBytes(name), BytesOf(small));
  SaveGraphicToFile(large, name);
  EXPECT_EQ(FileBytes(name), BytesOf(large));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"image.bmp"});
}

TEST_F(SafeSaveTest, AFailedWriteKeepsTheOldFile) {
  const std::string name = Path("keep.bmp");
  WriteBytes(name, "previous contents");
  TFailingGraphic failing;
  EXPECT_THROW(SaveGraphicToFile(failing, name), EWriteError);
  EXPECT_EQ(FileText(name), "previous contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.bmp"});
}

TEST_F(SafeSaveTest, NamesOutsideAsciiAreSavedUnderThemselves) {
  TBitmap bitmap;
  bitmap.SetSize(5, 4);
  const std::string name = "Bild \xC3\xA4 \xE7\x94\xBB\xE5\x83\x8F \xE2\x9C\x93.bmp";  // "Bild ä 画像 ✓.bmp"
  SaveGraphicToFile(bitmap, Path(name));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
  TMemoryStream read;
  read.LoadFromFile(Path(name));
  EXPECT_EQ(read.Bytes(), BytesOf(bitmap));
}

TEST_F(SafeSaveTest, AFolderOrAMissingFolderIsNotReplacedAndNamed) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  fs::create_directory(Folder / "dir.bmp");
  for (const std::string& name : {Path("dir.bmp"), Path("no-folder/x.bmp")}) {
    try {
      SaveGraphicToFile(bitmap, name);
      ADD_FAILURE() << "no exception for " << name;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file " + name);
    }
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"dir.bmp"});
}
