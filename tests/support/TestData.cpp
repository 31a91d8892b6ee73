#include "tests/support/TestData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string FolderPath(TTestSuite suite) {
  return suite == TTestSuite::Png ? "tests/data/pngsuite/" : "tests/data/bmpsuite/";
}

}  // namespace

std::string SuiteFolder(TTestSuite suite) {
  const std::string folder = FolderPath(suite);
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error("the test data folder " + folder + " is missing (run the tests from the project root)");
  return folder;
}

std::string SuiteFile(TTestSuite suite, const std::string& name) {
  const std::string path = SuiteFolder(suite) + name;
  if (!std::filesystem::exists(path)) throw std::runtime_error("the test data file " + path + " is missing");
  return path;
}

std::vector<std::string> SuiteFileNames(TTestSuite suite, const std::string& extension, const std::string& subfolder) {
  const std::string folder = FolderPath(suite) + subfolder;
  std::vector<std::string> names;
  if (std::filesystem::is_directory(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  if (names.empty()) return {MissingSuiteFile};
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileContents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
