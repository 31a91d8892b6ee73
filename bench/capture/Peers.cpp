#include "bench/capture/Peers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "bench/capture/BenchX11.h"

namespace CaptureBench {

namespace {

extern "C" char** environ;

// Runs the command to its end with its output dropped; its exit status, or
// -1 when it could not start or ended by a signal. The wait blocks, so the
// end is seen at once.
int Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& name) { return Run({"sh", "-c", "command -v " + name}) == 0; }

bool HoldsPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char signature[8] = {};
  return file.read(signature, 8) && std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

}  // namespace

std::vector<TPeer> InstalledPeers() {
  std::vector<TPeer> all = {
      {"scrot", {"scrot", "--overwrite"}},
      {"maim", {"maim"}},
      {"import", {"import", "-window", "root"}},
  };
  std::vector<TPeer> installed;
  for (auto& peer : all)
    if (OnPath(peer.Command[0])) installed.push_back(peer);
  return installed;
}

namespace {

// Each tool's own way of naming an area.
std::vector<std::string> AreaOptions(const std::string& name, const TArea& a) {
  auto text = [](int v) { return std::to_string(v); };
  std::string geometry = text(a.Width) + "x" + text(a.Height) + "+" + text(a.X) + "+" + text(a.Y);
  if (name == "scrot") return {"-a", text(a.X) + "," + text(a.Y) + "," + text(a.Width) + "," + text(a.Height)};
  if (name == "maim") return {"-g", geometry};
  return {"-crop", geometry};
}

}  // namespace

std::optional<double> RunPeerMs(const TPeer& peer, const std::string& outputPath, const std::optional<TArea>& area) {
  std::remove(outputPath.c_str());
  std::vector<std::string> argv = peer.Command;
  if (area) {
    std::vector<std::string> options = AreaOptions(peer.Name, *area);
    argv.insert(argv.end(), options.begin(), options.end());
  }
  argv.push_back(outputPath);
  auto start = TClock::now();
  int status = Run(argv);
  double ms = Milliseconds(TClock::now() - start);
  if (status != 0 || !HoldsPng(outputPath)) return std::nullopt;
  return ms;
}

}  // namespace CaptureBench
