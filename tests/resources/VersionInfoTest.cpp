#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/resources/ResourceTestSupport.h"

using namespace resources_test;

namespace {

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
    TBytes utf16 = ostrane_resgen::Utf16Z(key);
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

TEST(ExecutableVersionInfo, BufferTooSmallIsRefusedAndQueriesFindNothing) {
  const std::string path = SelfPath();
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  std::vector<uint8_t> buffer(size, 0);
  EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, buffer.data()));
  void* value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(buffer.data(), "StringFileInfo\\040904E4\\ProductName", &value, &length));
}

TEST(ForeignFiles, VersionInfoFromOtherLayoutsAndTables) {
  TTempDir dir;
  const TElfLayoutCase layouts[] = {
      {"elf64-lsb", true, false}, {"elf64-msb", true, true}, {"elf32-lsb", false, false}, {"elf32-msb", false, true}};
  for (const TElfLayoutCase& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    const std::string path =
        dir.Write(layout.Name, ElfWithResources(ResourceStream(BuildVersionBlock(SampleVersion())), layout));
    EXPECT_EQ(QueryString(path, "StringFileInfo\\040904E4\\ProductName"), "Sample");
    EXPECT_EQ(QueryString(path, "StringFileInfo\\040904E4\\OriginalFilename"), "sample.bin");
  }
  // A German Unicode string table answers nothing the program asks for.
  const std::string german =
      dir.Write("german", ElfWithResources(ResourceStream(BuildVersionBlock(SampleVersion("040704B0")))));
  EXPECT_GT(GetFileVersionInfoSizeA(german.c_str(), nullptr), 0u);
  EXPECT_EQ(QueryString(german, "StringFileInfo\\040904E4\\ProductName"), std::nullopt);
  EXPECT_EQ(QueryString(german, "StringFileInfo\\040704B0\\ProductName"), "Sample");
}

TEST(ForeignFiles, FilesWithoutVersionInformationHaveSizeZero) {
  TTempDir dir;
  ostrane_resgen::TResourceFileWriter iconsOnly;
  iconsOnly.Add(TResourceId::Of(RT_ICON), TResourceId::Of(1), 0, TBytes(40, 0));
  const std::string paths[] = {
      "/no/such/file",
      "/tmp",
      "/bin/true",  // an executable without a resource section
      dir.Write("empty", {}),
      dir.Write("text", {'h', 'e', 'l', 'l', 'o'}),
      dir.Write("no-version", ElfWithResources(iconsOnly.Bytes())),
      dir.Write("empty-section", ElfWithResources({})),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    DWORD handle = 7;
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    uint8_t buffer[64] = {};
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, sizeof buffer, buffer));
  }
  EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(ForeignFiles, UnicodeValuesComeBackAsUtf8) {
  TTempDir dir;
  auto version = SampleVersion();
  version.Strings = {{"ProductName", "Ostrane \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7"}};
  const std::string path = dir.Write("unicode", ElfWithResources(ResourceStream(BuildVersionBlock(version))));
  EXPECT_EQ(QueryString(path, "StringFileInfo\\040904E4\\ProductName"), version.Strings[0].second);
}

}  // namespace
