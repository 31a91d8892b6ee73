#pragma once
// Running the program's command line, and reading what it wrote to
// standard output with the program's own decoder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "tests/gui_support/GuiSupport.h"

namespace CommandLineRun {

using namespace GuiTest;

inline TCommandResult Ostrane(std::vector<std::string> args, std::chrono::milliseconds timeout = 30s) {
  args.insert(args.begin(), OSTRANE_EXE);
  return RunCommand(args, "", timeout);
}

inline TTestImage DecodeWithOurCodec(const std::string& bytes) {
  TPNGObject png;
  TByteViewStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
  png.ReadFromStream(stream);
  TTestImage image(png.Width(), png.Height());
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      TColor c = png.GetPixelColor(x, y);  // red in the lowest byte
      image.At(x, y) = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
  return image;
}

// A suite running the command line: the codec for reading its images, and
// a folder of the test's own, kept when the test failed.
class TCommandLineTest : public ::testing::Test {
 protected:
  explicit TCommandLineTest(const char* folderPrefix) {
    std::string pattern = std::string("/tmp/") + folderPrefix + "-XXXXXX";
    Folder = mkdtemp(pattern.data());
  }
  static void SetUpTestSuite() { PngCodecStartup(); }
  static void TearDownTestSuite() { PngCodecShutdown(); }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(Folder);
  }

  // A capture to standard output, decoded; empty after a failure. With
  // quiet, nothing may be said on standard error either.
  TTestImage Capture(const std::vector<std::string>& target, bool quiet) {
    std::vector<std::string> args = {"capture"};
    args.insert(args.end(), target.begin(), target.end());
    TCommandResult result = Ostrane(args);
    EXPECT_EQ(result.Status, 0) << result.Errors;
    if (quiet) {
      EXPECT_EQ(result.Errors, "");
    }
    if (result.Status != 0) return {};
    return DecodeWithOurCodec(result.Output);
  }

  std::filesystem::path Folder;
};

}  // namespace CommandLineRun
