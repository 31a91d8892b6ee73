#include <cstdio>

#include "PngToolCommands.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngObject.h"

// As the Save command writes a PNG file: the bitmap copied into a new PNG
// object, which saves itself.
int EncodeCommand(const TArguments& args) {
  if (args.size() != 2) {
    std::fputs("usage: pngtool encode IN.bmp OUT.png\n", stderr);
    return 2;
  }
  TBitmap bitmap;
  bitmap.LoadFromFile(args[0]);
  TPNGObject png;
  png.CopyFrom(&bitmap);
  png.SaveToFile(args[1]);
  return 0;
}
