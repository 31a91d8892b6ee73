// The file dialogs' filter string and the extension a typed name receives.
#include <gtest/gtest.h>

#include "imagefiles/SaveImages.h"
#include "platform/controls/Dialogs.h"

TEST(DialogFilters, TheCommandsFilterBecomesFiveToolkitFilters) {
  std::vector<TFileFilter> filters = ParseFileFilter(ImageFileFilter);
  ASSERT_EQ(filters.size(), 5u);
  EXPECT_EQ(filters[0].Description, "All (*.png;*.jpeg;*.jpg;*.bmp)");
  EXPECT_EQ(filters[0].Patterns, (std::vector<std::string>{"*.png", "*.jpeg", "*.jpg", "*.bmp"}));
  EXPECT_EQ(ToolkitFilter(filters[0]), "All (*.png *.jpeg *.jpg *.bmp)");
  EXPECT_EQ(ToolkitFilter(filters[1]), "PNG Image File (*.png)");
  EXPECT_EQ(ToolkitFilter(filters[2]), "JPEG Image File (*.jpeg)");
  EXPECT_EQ(ToolkitFilter(filters[3]), "JPEG Image File (*.jpg)");
  EXPECT_EQ(ToolkitFilter(filters[4]), "Bitmaps (*.bmp)");
  // A description that does not list its patterns gets them appended.
  EXPECT_EQ(ToolkitFilter(ParseFileFilter("Pictures|*.a;*.b")[0]), "Pictures (*.a *.b)");
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_EQ(ParseFileFilter("Only a description").size(), 0u);
  EXPECT_EQ(ParseFileFilter("A|*.a|B").size(), 1u) << "a trailing description without patterns is dropped";
}

TEST(DialogFilters, ExtensionOfTheChosenFilterElseTheDefault) {
  std::vector<TFileFilter> filters = ParseFileFilter(ImageFileFilter);
  EXPECT_EQ(AppendedExtension(filters, 1, "aadummy"), "png");
  EXPECT_EQ(AppendedExtension(filters, 3, "aadummy"), "jpeg");
  EXPECT_EQ(AppendedExtension(filters, 5, "aadummy"), "bmp");
  EXPECT_EQ(AppendedExtension(filters, 0, "aadummy"), "aadummy");
  EXPECT_EQ(AppendedExtension(filters, 6, "aadummy"), "aadummy");
  EXPECT_EQ(AppendedExtension(ParseFileFilter("Any|*.*"), 1, "aadummy"), "aadummy");
  EXPECT_EQ(AppendedExtension(ParseFileFilter("Any|*"), 1, "txt"), "txt");
  EXPECT_EQ(AppendedExtension({}, 1, ""), "");
}

TEST(DialogFilters, OnlyANameWithoutDotGetsTheExtension) {
  struct TCase {
    const char* Typed;
    const char* Result;
  } cases[] = {{"/home/u/shot", "/home/u/shot.png"},
               {"/home/u/shot.jpg", "/home/u/shot.jpg"},
               {"/home/u.d/shot", "/home/u.d/shot.png"},
               {"/home/u/shot.", "/home/u/shot."},
               {"/home/u/.profile", "/home/u/.profile"},
               {"shot", "shot.png"},
               {"/home/u/", "/home/u/"},
               {"", ""}};
  for (const TCase& c : cases) EXPECT_EQ(WithDefaultExtension(c.Typed, "png"), c.Result) << c.Typed;
  EXPECT_EQ(WithDefaultExtension("/home/u/shot", ""), "/home/u/shot");
}
