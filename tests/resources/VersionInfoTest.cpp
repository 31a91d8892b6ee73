#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/resources/ResourceTestSupport.h"

using namespace resources_test;

namespace {

// The readers' own rule (the system's GetFileVersionInfoA fills a short
// buffer with what fits instead).
TEST(ResourceSectionVersionInfo, BufferTooSmallIsRefusedAndQueriesFindNothing) {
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
