#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"

namespace {

TEST(Format, FillsPlaceholdersInTurn) {
  struct Case {
    std::string pattern;
    std::string expected;
  };
  const Case cases[] = {
      {"Cannot assign a %s to a %s", "Cannot assign a TBitmap to a TPNGObject"},
      {"JPEG error #%d", "JPEG error #TBitmap"},
      {"100%% %s", "100% TBitmap"},
      {"%s %s %s", "TBitmap TPNGObject "},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, {"TBitmap", "TPNGObject"}), c.expected) << c.pattern;
  EXPECT_EQ(Format("JPEG error #%d", {52}), "JPEG error #52");
  EXPECT_EQ(Format("%x", {255}), "FF");
}

TEST(ClassIdentity, NamesAndAncestry) {
  EInvalidGraphic e("x");
  EXPECT_EQ(e.ClassName(), "EInvalidGraphic");
  EXPECT_TRUE(e.Is<Exception>());
  EXPECT_FALSE(e.Is<EConvertError>());
  EXPECT_TRUE(EReadError::StaticClass().InheritsFrom(EStreamError::StaticClass()));
}

TEST(ClassIdentity, ClassRefConstructs) {
  using TExceptionClass = TClassRef<Exception, std::string>;
  TExceptionClass ref = TExceptionClass::Of<EWriteError>();
  auto made = ref.Create("Stream write error");
  EXPECT_EQ(made->ClassName(), "EWriteError");
  EXPECT_EQ(made->Message(), "Stream write error");
  EXPECT_TRUE(ref.InheritsFrom(EFilerError::StaticClass()));
}

TEST(ClassIdentity, ClassCastRaisesInvalidCast) {
  EReadError e("x");
  Exception& base = e;
  EXPECT_NO_THROW(ClassCast<EStreamError>(base));
  try {
    ClassCast<EConvertError>(base);
    FAIL();
  } catch (const EInvalidCast& cast) {
    EXPECT_EQ(cast.Message(), "Invalid class typecast");
  }
}

}  // namespace
