#pragma once
// Shared pieces of the icon resource tests: an owned icon handle, pixel
// access, and the PNG codec running while a suite reads icon images.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/resources/Icons.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"

namespace resources_test {

struct TIconHandle {
  HICON Icon;
  explicit TIconHandle(HANDLE value) : Icon(value) {}
  ~TIconHandle() { DestroyIcon(Icon); }
  TIconHandle(const TIconHandle&) = delete;
  TIconHandle& operator=(const TIconHandle&) = delete;
  const TIconImage* Image() const { return GetIconImage(Icon); }
};

inline const uint8_t* Pixel(const TIconImage& image, int x, int y) {
  return &image.Bgra[(y * image.Width + x) * 4];
}

// The icon images are PNG streams: the codec runs for these tests, as it
// does in the program.
class TPngIconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PngCodecStartup();
    RegisterPngIconReader(ReadPngIconImage);
  }
  static void TearDownTestSuite() {
    RegisterPngIconReader(nullptr);
    PngCodecShutdown();
  }
};

}  // namespace resources_test
