// The look-up time of one release over a control: WindowFromPoint at the
// middle of each widget of the GTK 3 and the Qt 6 target programs, through
// the accessibility bus, against the same look-up on the X tree alone (a
// native child window). Needs a display and the buses:
//   tests/gui/with-display.sh --a11y build/bench/capture/capture_lookup_bench

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopBackend.h"

extern char** environ;

namespace {

// A target program, ended with the benchmark.
class TTargetProgram {
 public:
  TTargetProgram(const std::string& path, const std::string& title, const std::string& at) {
    char dir[] = "/tmp/ostrane-lookup-XXXXXX";
    if (!mkdtemp(dir)) return;
    FOut = std::string(dir) + "/widgets";
    std::string args[] = {path, title, FOut, at};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    if (posix_spawn(&FPid, path.c_str(), nullptr, nullptr, argv, environ) != 0) FPid = -1;
  }
  ~TTargetProgram() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  // The widgets' rectangles once the program reported them.
  std::map<std::string, RECT> Widgets() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(FOut);
      std::map<std::string, RECT> widgets;
      std::string name;
      int x, y, w, h;
      while (in >> name >> x >> y >> w >> h) widgets[name] = RECT{x, y, x + w, y + h};
      if (!widgets.empty()) return widgets;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  pid_t FPid = -1;
  std::string FOut;
};

// The whole look-up of a release: the X tree, then the bus where the
// point is on a top-level's own window. "exact" is 1 when it found the
// widget's rectangle.
void LookUp(benchmark::State& state, RECT widget) {
  POINT middle{(widget.left + widget.right) / 2, (widget.top + widget.bottom) / 2};
  bool exact = true;
  RECT rect{};
  for (auto _ : state) {
    HWND found = WindowFromPoint(middle);
    exact = exact && GetWindowRect(found, &rect) && rect == widget;
  }
  state.counters["exact"] = exact;
  if (!exact)
    state.SetLabel("took " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
                   std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top));
}

// The bus's part alone: the program, its top-level and the component.
void BusPart(benchmark::State& state, RECT widget) {
  POINT middle{(widget.left + widget.right) / 2, (widget.top + widget.bottom) / 2};
  HWND client = DesktopBackend().TopLevelWindow(WindowFromPoint(middle));
  auto window = DesktopBackend().AccessibleWindow(client);
  if (!window) {
    state.SkipWithError("no top-level there");
    return;
  }
  bool found = true;
  for (auto _ : state)
    found = found && AccessibleLookup().ControlAt(*window, middle, std::chrono::milliseconds(150)).has_value();
  state.counters["found"] = found;
}

void Register(const std::string& program, TTargetProgram& target) {
  for (auto& [name, rect] : target.Widgets())
    if (name != "group" && name != "label") {
      benchmark::RegisterBenchmark(("release/" + program + "/" + name).c_str(), LookUp, rect)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(50);
      if (name != "native")
        benchmark::RegisterBenchmark(("bus/" + program + "/" + name).c_str(), BusPart, rect)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(50);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    std::fprintf(stderr,
                 "capture_lookup_bench needs a display and the accessibility bus: run it through "
                 "tests/gui/with-display.sh --a11y\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  TTargetProgram gtk(OSTRANE_GTK_TARGET, "Ostrane GTK lookup", "40,40");
  TTargetProgram qt(OSTRANE_QT_TARGET, "Ostrane Qt lookup", "700,40");
  Register("gtk", gtk);
  Register("qt", qt);
  // Let both programs register on the bus before the first look-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
