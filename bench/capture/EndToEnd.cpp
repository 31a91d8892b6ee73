// The capture end to end, as a user meets it, beside the screenshot tools a
// user would otherwise run from a hotkey and the least any capture can take
// (the 100 ms wait the captures once had, plus one shared-memory read of the
// screen). One program instance alternates, as a user alternates targets,
// between the whole screen and a window of up to 1920 x 1080 that nothing
// covers; the tools take the same areas. Run it through
//   bench/capture/run-end-to-end.sh BUILD_DIR
// which does so on 1920 x 1080 and 3840 x 2160 virtual screens.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/capture/BenchX11.h"
#include "bench/capture/Peers.h"
#include "bench/capture/ProgramDriver.h"

using namespace CaptureBench;

namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct TResults {
  std::vector<double> View, Png, WaitCpu, WaitSpan, Ping, AfterCapture, AfterCopy;
  std::map<std::string, std::vector<double>> Peers;
};

void Print(const TResults& r, const std::string& what, int width, int height, double readMs, int64_t idle,
           size_t pngBytes) {
  if (r.View.empty()) return;
  const double imageBytes = 4.0 * width * height;
  const double floor = 100 + readMs;
  std::printf("%s %d x %d, one image %.1f MiB, %zu rounds, medians\n", what.c_str(), width, height,
              imageBytes / 1048576, r.View.size());
  std::printf("  floor of old: the 100 ms wait + one XShmGetImage of the screen (%.1f ms) = %.1f ms\n\n", readMs,
              floor);
  std::printf("  %-38s %9.1f ms  %5.2f x floor  (the first capture %.1f ms)\n", "release -> image in the view",
              Median(r.View), Median(r.View) / floor, r.View.front());
  double bestPeer = 0;
  std::string bestName;
  for (const auto& [name, times] : r.Peers) {
    if (times.empty()) continue;
    if (bestName.empty() || Median(times) < bestPeer) bestPeer = Median(times), bestName = name;
  }
  if (!r.Png.empty()) {
    std::printf("  %-38s %9.1f ms", "release -> PNG received (Ctrl+C)", Median(r.Png));
    if (!bestName.empty()) std::printf("  %5.2f x %s", Median(r.Png) / bestPeer, bestName.c_str());
    std::printf("  (%zu bytes)\n", pngBytes);
  } else {
    std::printf("  %-38s      none: no image/png came from the clipboard\n", "release -> PNG received (Ctrl+C)");
  }
  for (const auto& [name, times] : r.Peers) {
    if (times.empty()) {
      std::printf("  %-38s    failed\n", name.c_str());
      continue;
    }
    std::printf("  %-38s %9.1f ms  %5.2f x floor\n", (name + ", command to PNG on disk").c_str(), Median(times),
                Median(times) / floor);
  }
  // The first capture pays for memory and code the program had not touched yet.
  std::vector<double> later(r.Ping.begin() + 1, r.Ping.end());
  std::printf("\n  %-38s %9.1f ms  (longest of the later rounds; the first capture %.1f ms)\n",
              "longest unanswered ping", Max(later), r.Ping.front());
  double span = Median(r.WaitSpan);
  std::printf("  %-38s %9.2f ms  over %.1f ms (%.2f ms per 100 ms)\n", "processor time 10 ms to view or 50 ms",
              Median(r.WaitCpu), span, span > 0 ? Median(r.WaitCpu) * 100 / span : 0.0);
  std::printf("  %-38s %9.1f MiB\n", "resident when idle", idle / 1048576.0);
  std::printf("  %-38s %9.2f image sizes (last %.2f)\n", "resident above idle after a capture",
              Median(r.AfterCapture) / imageBytes, r.AfterCapture.back() / imageBytes);
  std::printf("  %-38s %9.2f image sizes (last %.2f)\n", "resident above idle after Ctrl+C",
              Median(r.AfterCopy) / imageBytes, r.AfterCopy.back() / imageBytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "capture_end_to_end needs a display: run bench/capture/run-end-to-end.sh\n");
    return 0;
  }
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  std::string exe = argc > 2 ? argv[2] : OSTRANE_EXE;
  try {
    std::optional<double> readMs = ShmScreenReadMs(21);
    TProgramDriver driver(exe);
    std::vector<TPeer> peers = InstalledPeers();
    // The sizes alternate: the screen, the window, a window under the form;
    // the screen, the window, a window under another window.
    TResults screen, window, underForm, underOther;
    size_t screenPng = 0, windowPng = 0, coveredPng = 0;
    const TArea area = driver.WindowArea();
    for (int round = 0; round < 3 * rounds; ++round) {
      const int kind = round % 6;
      const bool whole = kind % 3 == 0, uncovered = kind % 3 == 1;
      const auto cover = kind == 2 ? TProgramDriver::TCover::ByOwnForm : TProgramDriver::TCover::ByOther;
      TResults& results = whole ? screen : uncovered ? window : kind == 2 ? underForm : underOther;
      TCaptureRun run = whole       ? driver.Capture(round)
                        : uncovered ? driver.CaptureWindow(round)
                                    : driver.CaptureCovered(round, cover);
      results.View.push_back(run.ReleaseToViewMs);
      size_t& pngBytes = whole ? screenPng : uncovered ? windowPng : coveredPng;
      if (run.ReleaseToPngMs) results.Png.push_back(*run.ReleaseToPngMs), pngBytes = run.PngBytes;
      results.WaitCpu.push_back(run.WaitProcessorMs);
      results.WaitSpan.push_back(run.WaitSpanMs);
      results.Ping.push_back(run.LongestPingMs);
      results.AfterCapture.push_back(static_cast<double>(run.ResidentAfterCapture - driver.IdleResident()));
      results.AfterCopy.push_back(static_cast<double>(run.ResidentAfterCopy - driver.IdleResident()));
      if (!whole && !uncovered) continue;
      for (const TPeer& peer : peers) {
        std::optional<double> ms =
            RunPeerMs(peer, "/tmp/ostrane-bench-peer.png", whole ? std::nullopt : std::optional<TArea>(area));
        auto& times = results.Peers[peer.Name];
        if (ms) times.push_back(*ms);
      }
    }
    GuiTest::TTestDisplay display;
    Print(screen, "Screen", display.ScreenWidth(), display.ScreenHeight(), readMs.value_or(0), driver.IdleResident(),
          screenPng);
    std::printf("\n");
    Print(window, "Window", area.Width, area.Height, readMs.value_or(0), driver.IdleResident(), windowPng);
    for (auto [results, cover, what] : {std::tuple{&underForm, TProgramDriver::TCover::ByOwnForm, "Window under the form"},
                                        std::tuple{&underOther, TProgramDriver::TCover::ByOther,
                                                   "Window under another window"}}) {
      TArea covered = driver.CoveredArea(cover);
      std::printf("\n");
      Print(*results, what, covered.Width, covered.Height, readMs.value_or(0), driver.IdleResident(), coveredPng);
    }
    if (!readMs) std::printf("  (no MIT-SHM: the floor is the wait alone)\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "capture_end_to_end: %s\n", error.what());
    return 1;
  }
  return 0;
}
