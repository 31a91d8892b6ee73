#pragma once
// Shared pieces of the resource tests: temporary files, a resource stream
// holding one version block, and the version lookups as the About box makes
// them.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/resources/VersionInfo.h"
#include "tools/resgen/ResourceWriter.h"
#include "tests/resources/ElfImage.h"
#include "tests/resources/VersionQuery.h"

namespace resources_test {

class TTempDir {
 public:
  TTempDir() {
    char pattern[] = "/tmp/ostrane-resources-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  ~TTempDir() { std::filesystem::remove_all(FPath); }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string Write(const std::string& name, const TBytes& bytes) const {
    const std::string path = FPath + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

 private:
  std::string FPath;
};

inline ostrane_resgen::TVersionResource SampleVersion(const std::string& table = "040904E4") {
  ostrane_resgen::TVersionResource v;
  v.StringTable = table;
  v.Strings = {{"ProductName", "Sample"}, {"FileVersion", "2.3.4.5"}, {"OriginalFilename", "sample.bin"}};
  std::tie(v.Fixed.dwFileVersionMS, v.Fixed.dwFileVersionLS) = ostrane_resgen::VersionWords("2.3.4.5");
  return v;
}

inline TBytes ResourceStream(const TBytes& versionBlock) {
  ostrane_resgen::TResourceFileWriter res;
  res.Add(TResourceId::Of(RT_VERSION), TResourceId::Of(1), 0x0409, versionBlock);
  return res.Bytes();
}

inline TBytes ElfWithResources(const TBytes& resources, const TElfLayoutCase& layout = {"elf64-lsb", true, false}) {
  return BuildElf(layout, {{".text", TBytes(16, 0x90)}, {".rsrc", resources}}).Bytes;
}

}  // namespace resources_test
