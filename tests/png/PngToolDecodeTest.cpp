// pngtool decode against libpng: the PAM file holds, top row first, the
// colours the pixel buffer shows (libpng's samples through the gamma table)
// and the alpha of the alpha plane or of the palette's transparency chunk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PngTestSupport.h"
#include "tests/support/LibpngReference.h"
#include "tests/support/TestData.h"

namespace {

// The header line and the PAM file pngtool writes; false when it fails.
bool RunDecode(const std::string& input, const std::string& output, std::string& line) {
  const std::string command = std::string(PNGTOOL_PATH) + " decode " + input + " " + output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  line.clear();
  while (std::fgets(buffer, sizeof buffer, pipe)) line += buffer;
  return pclose(pipe) == 0;
}

TEST(PngToolDecode, PamHoldsTheShownColoursAndAlpha) {
  const std::string output = (std::filesystem::temp_directory_path() / "ostrane-pngtool-decode.pam").string();
  for (const char* name : {"basn0g02.png", "basn0g16.png", "basi3p04.png", "tbbn3p08.png", "basn4a16.png",
                           "basi6a08.png", "basn2c16.png", "tbrn2c08.png", "g10n0g16.png", "g25n3p04.png"}) {
    SCOPED_TRACE(name);
    const std::string input = PngSuiteFile(name);
    TLibpngImage want;
    ASSERT_TRUE(DecodeWithLibpng(input, TLibpngOutput::Rgba8, want));
    TBytes wantPixels;
    for (const TBytes& row : want.Rows) wantPixels.insert(wantPixels.end(), row.begin(), row.end());
    std::string line;
    ASSERT_TRUE(RunDecode(input, output, line)) << line;
    EXPECT_EQ(line.rfind("width " + std::to_string(want.Width) + " height " + std::to_string(want.Height) + " ", 0), 0u)
        << line;
    const TBytes pam = ReadFileBytes(output);
    const std::string header = "P7\nWIDTH " + std::to_string(want.Width) + "\nHEIGHT " + std::to_string(want.Height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    ASSERT_EQ(std::string(pam.begin(), pam.begin() + std::min(pam.size(), header.size())), header);
    ASSERT_EQ(pam.size(), header.size() + wantPixels.size());
    const double exponent = want.Gamma ? 1.0 / (want.Gamma / 100000.0 * 2.2) : 1.0;
    for (size_t i = 0; i < wantPixels.size(); ++i) {
      const uint8_t v = wantPixels[i];
      const int expected = i % 4 == 3 ? v : int(std::nearbyint(std::pow(v / 255.0, exponent) * 255.0));
      ASSERT_EQ(int(pam[header.size() + i]), expected) << "pixel " << i / 4 << " channel " << i % 4;
    }
  }
  std::filesystem::remove(output);
}

}  // namespace
