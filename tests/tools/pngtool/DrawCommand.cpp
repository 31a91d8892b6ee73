#include <cstdio>

#include "PngToolCommands.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngObject.h"

// As the Open command shows a PNG file: drawn at (0, 0) onto a new bitmap
// of its size, which sizing fills with white.
int DrawCommand(const TArguments& args) {
  if (args.size() != 2) {
    std::fputs("usage: pngtool draw IN.png OUT.bmp\n", stderr);
    return 2;
  }
  TPNGObject png;
  png.LoadFromFile(args[0]);
  TBitmap bitmap;
  bitmap.SetHeight(png.Height());
  bitmap.SetWidth(png.Width());
  bitmap.Canvas().Draw(0, 0, png);
  bitmap.SaveToFile(args[1]);
  return 0;
}
