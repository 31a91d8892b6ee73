// Windows share modes hold against the safe save: a file another program
// reads while denying writes is not replaced.
#include <gtest/gtest.h>

#include "imagefiles/SafeSave.h"
#include "tests/safesave/SafeSaveTestSupport.h"

using namespace safesave_test;

TEST_F(SafeSaveTest, AFileHeldByAReaderDenyingWritesIsNotReplaced) {
  const std::string name = Path("held.bmp");
  WriteBytes(name, "previous contents");
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  {
    TFileStream reader(name, fmOpenRead | fmShareDenyWrite);
    try {
      SaveGraphicToFile(bitmap, name);
      ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file " + name);
    }
  }
  EXPECT_EQ(FileText(name), "previous contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"held.bmp"});
  // Once the reader has gone, the save goes through.
  SaveGraphicToFile(bitmap, name);
  EXPECT_EQ(FileBytes(name), BytesOf(bitmap));
}
