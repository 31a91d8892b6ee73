#include <cstdio>

#include "PngToolCommands.h"
#include "png/PngObject.h"

int ReencodeCommand(const TArguments& args) {
  if (args.size() != 2) {
    std::fputs("usage: pngtool reencode IN.png OUT.png\n", stderr);
    return 2;
  }
  TPNGObject png;
  png.LoadFromFile(args[0]);
  png.SaveToFile(args[1]);
  return 0;
}
