// pngtool SUBCOMMAND ARGS...

#include <cstdio>
#include <exception>
#include <string_view>

#include "PngToolCommands.h"
#include "platform/base/Exceptions.h"
#include "png/PngCodec.h"

namespace {

struct TCommand {
  std::string_view Name;
  std::string_view Usage;
  int (*Run)(const TArguments& args);
};

constexpr TCommand Commands[] = {
    {"decode", "decode IN.png OUT.pam", &DecodeCommand},
    {"encode", "encode IN.bmp OUT.png", &EncodeCommand},
    {"reencode", "reencode IN.png OUT.png", &ReencodeCommand},
    {"draw", "draw IN.png OUT.bmp", &DrawCommand},
};

int Usage() {
  std::fputs("usage:\n", stderr);
  for (const TCommand& c : Commands) std::fprintf(stderr, "  pngtool %.*s\n", int(c.Usage.size()), c.Usage.data());
  return 2;
}

// Starts and stops the codec around one command, also when it throws.
struct TCodecSession {
  TCodecSession() { PngCodecStartup(); }
  ~TCodecSession() { PngCodecShutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view name = argv[1];
  for (const TCommand& c : Commands) {
    if (c.Name != name) continue;
    TCodecSession session;
    try {
      return c.Run(TArguments(argv + 2, argv + argc));
    } catch (const Exception& e) {
      std::fprintf(stderr, "%.*s: %s\n", int(e.ClassName().size()), e.ClassName().data(), e.Message().c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
  }
  return Usage();
}
