#include "tests/gui_support/TestClipboard.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace GuiTest {
namespace {

std::vector<std::string> Xclip(std::vector<std::string> more) {
  std::vector<std::string> argv = {"xclip", "-selection", "clipboard"};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

}  // namespace

std::vector<std::string> ClipboardTargets() {
  auto result = RunCommand(Xclip({"-o", "-t", "TARGETS"}), "", 3000ms);
  std::vector<std::string> targets;
  if (result.Status != 0) return targets;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) targets.push_back(line);
  return targets;
}

bool ClipboardOffers(const std::string& target) {
  for (const auto& t : ClipboardTargets())
    if (t == target) return true;
  return false;
}

std::optional<std::string> ReadClipboard(const std::string& target) {
  // The owner may encode a large image on request: give it time.
  auto result = RunCommand(Xclip({"-o", "-t", target}), "", 30000ms);
  if (result.Status != 0) return std::nullopt;
  return result.Output;
}

std::optional<TTestImage> ReadClipboardImage() {
  auto targets = ClipboardTargets();
  auto has = [&](const char* t) {
    for (const auto& x : targets)
      if (x == t) return true;
    return false;
  };
  if (has("image/png"))
    if (auto bytes = ReadClipboard("image/png")) return DecodePng(*bytes);
  if (has("image/bmp"))
    if (auto bytes = ReadClipboard("image/bmp")) return DecodeBmp(*bytes);
  return std::nullopt;
}

std::optional<std::string> ReadClipboardText() { return ReadClipboard("UTF8_STRING"); }

TClipboardOwner::TClipboardOwner(const std::string& target, const std::string& data) {
  char path[] = "/tmp/ostrane-clip-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("cannot create a clipboard file");
  close(fd);
  FPath = path;
  {
    std::ofstream out(FPath, std::ios::binary);
    out.write(data.data(), data.size());
  }
  std::vector<std::string> argv = Xclip({"-i", "-quiet"});
  if (!target.empty()) {
    argv.push_back("-t");
    argv.push_back(target);
  }
  argv.push_back(FPath);
  FProcess = TTestProcess(argv, "/dev/null");
  std::string wanted = target.empty() ? "UTF8_STRING" : target;
  if (!WaitUntil([&] { return ClipboardOffers(wanted); }, 5000ms))
    throw std::runtime_error("xclip did not take the clipboard");
}

TClipboardOwner::~TClipboardOwner() {
  FProcess.Stop(500ms);
  std::remove(FPath.c_str());
}

std::unique_ptr<TClipboardOwner> PutClipboardImagePng(const TTestImage& image) {
  return std::make_unique<TClipboardOwner>("image/png", EncodePng(image));
}
std::unique_ptr<TClipboardOwner> PutClipboardImageBmp(const TTestImage& image) {
  return std::make_unique<TClipboardOwner>("image/bmp", EncodeBmp(image));
}
std::unique_ptr<TClipboardOwner> PutClipboardText(const std::string& text) {
  return std::make_unique<TClipboardOwner>("", text);
}

void ClearClipboard() { PutClipboardText("-"); }

}  // namespace GuiTest
