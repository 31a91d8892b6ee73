#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/base/ProgramArguments.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/base/WideText.h"

namespace {
struct TLocalFree {
  void operator()(wchar_t** block) const { LocalFree(block); }
};
}  // namespace

// main's arguments come in the ANSI code page, which cannot hold every
// file name: the system's UTF-16 command line is split instead.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  std::unique_ptr<wchar_t*, TLocalFree> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> utf8;
  for (int i = 1; arguments && i < count; ++i) utf8.push_back(Utf8Text(arguments.get()[i]));
  return utf8;
}
