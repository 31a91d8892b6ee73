// The look-up time of one release over a control: WindowFromPoint at the
// middle of each widget of the GTK 3 and the Qt 6 target programs, through
// the accessibility bus, against the same look-up on the X tree alone (a
// native child window); the same for the programs scaled by their toolkits
// (GTK at GDK_SCALE=2, Qt at QT_SCALE_FACTOR=1.5), whose extents are mapped
// by their factors; and switching the desktop's accessibility on and back
// off, which a process does once. Needs a display of 2560 x 1600 and the
// buses:
//   tests/gui/with-display.sh --a11y --size 2560x1600 build/bench/capture/capture_lookup_bench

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
#include <vector>

#include "platform/desktop/AtspiSwitch.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopBackend.h"

extern char** environ;

namespace {

// A target program, ended with the benchmark.
class TTargetProgram {
 public:
  // Placed at `at` in its own pixels, with `env` ("NAME=value") added.
  TTargetProgram(const std::string& path, const std::string& title, const std::string& at,
                 std::vector<std::string> env = {}) {
    char dir[] = "/tmp/ostrane-lookup-XXXXXX";
    if (!mkdtemp(dir)) return;
    FOut = std::string(dir) + "/widgets";
    std::string args[] = {path, title, FOut, at};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&FPid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) FPid = -1;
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

// Switching the desktop's accessibility on (asked first, a watcher
// started) and back off, from a bus where it is off.
void SwitchOnAndOff(benchmark::State& state) {
  unsetenv("OSTRANE_KEEP_ACCESSIBILITY");
  bool switched = true;
  for (auto _ : state) switched = switched && TAccessibilitySwitch::SwitchOnIfOff(std::chrono::milliseconds(500));
  state.counters["switched"] = switched;
  setenv("OSTRANE_KEEP_ACCESSIBILITY", "1", 1);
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
  // The look-ups leave the switch alone; its own benchmark switches it.
  setenv("OSTRANE_KEEP_ACCESSIBILITY", "1", 1);
  TTargetProgram gtk(OSTRANE_GTK_TARGET, "Ostrane GTK lookup", "40,40");
  TTargetProgram qt(OSTRANE_QT_TARGET, "Ostrane Qt lookup", "40,500");
  TTargetProgram gtk2(OSTRANE_GTK_TARGET, "Ostrane GTK 2x lookup", "300,20", {"GDK_SCALE=2"});
  TTargetProgram qt15(OSTRANE_QT_TARGET, "Ostrane Qt 1.5x lookup", "1160,30", {"QT_SCALE_FACTOR=1.5"});
  Register("gtk", gtk);
  Register("qt", qt);
  Register("gtk-scale-2", gtk2);
  Register("qt-scale-1.5", qt15);
  benchmark::RegisterBenchmark("switch/on-and-off", SwitchOnAndOff)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(20);
  // Let both programs register on the bus before the first look-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
