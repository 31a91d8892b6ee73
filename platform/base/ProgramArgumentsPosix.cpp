#include "platform/base/ProgramArguments.h"

// The bytes as the system gave them: file names are bytes, and titles
// and patterns are UTF-8 in the desktop's own encoding.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}
