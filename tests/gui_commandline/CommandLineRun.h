#pragma once
// Running the program's command line, and reading what it wrote to
// standard output with the program's own decoder.

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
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

}  // namespace CommandLineRun
