#pragma once
// A folder of its own for each safe-save test, and the bytes of files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"

namespace safesave_test {

// Writes part of its data, then fails as a full disk would.
class TFailingGraphic : public TBitmap {
 public:
  void WriteToStream(TStream& stream) override {
    stream.WriteBuffer("partial", 7);
    throw EWriteError(RtlText::SWriteError);
  }
};

inline std::vector<uint8_t> BytesOf(TBitmap& bitmap) {
  TMemoryStream stream;
  bitmap.WriteToStream(stream);
  return stream.Bytes();
}

inline std::vector<uint8_t> FileBytes(const std::string& name) {
  TMemoryStream stream;
  stream.LoadFromFile(name);
  return stream.Bytes();
}

inline std::string FileText(const std::string& name) {
  std::vector<uint8_t> bytes = FileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

inline void WriteBytes(const std::string& name, const std::string& text) {
  TFileStream file(name, fmCreate);
  file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("ostrane-safesave-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // Names are UTF-8, as the program's are.
  std::string Path(const std::string& name) const {
    const std::u8string folder = Folder.u8string();
    return std::string(folder.begin(), folder.end()) + "/" + name;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path Folder;
};

}  // namespace safesave_test
