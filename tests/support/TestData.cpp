#include "tests/support/TestData.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

std::string FolderPath(TTestSuite suite) {
  return suite == TTestSuite::Png ? "../shared/pngsuite/" : "../shared/bmpsuite/";
}

}  // namespace

std::string SuiteFolder(TTestSuite suite) {
  const std::string folder = FolderPath(suite);
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error("the test data folder " + folder + " is missing (run the tests from the project root)");
  return folder;
}

std::string SuiteFile(TTestSuite suite, const std::string& name) { return SuiteFolder(suite) + name; }

std::vector<std::string> SuiteFileNames(TTestSuite suite, const std::string& extension, const std::string& subfolder) {
  const std::string folder = FolderPath(suite) + subfolder;
  if (!std::filesystem::is_directory(folder)) return {MissingSuiteFile};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
