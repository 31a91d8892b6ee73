// Files that must fail cleanly (or load) whatever they claim: each line of
// crashers/MANIFEST.txt names a file and the exception class it raises.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PngTestSupport.h"

namespace {

const std::string CrashersDir = "tests/png/crashers/";

TEST(Crashers, EachFileFailsWithItsClass) {
  std::ifstream manifest(CrashersDir + "MANIFEST.txt");
  ASSERT_TRUE(manifest) << "run from the project root";
  std::string line;
  int files = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, expected;
    fields >> file >> expected;
    SCOPED_TRACE(file);
    TPNGObject png;
    EXPECT_EQ(LoadFailure(png, ReadFileBytes(CrashersDir + file)), expected == "none" ? "" : expected);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
