#pragma once
// One of the accessible target programs, started on the test display: its
// window, and the screen rectangles it reported for its widgets ("name x y
// width height" lines written to a file once it is placed).

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/gui_support/GuiSupport.h"

namespace AccessibleTarget {

using namespace GuiTest;

constexpr const char* Title = "Ostrane accessible target";

struct TProgram {
  const char* Name;  // names its files; one per program running at a time
  const char* Path;
  const char* Title = AccessibleTarget::Title;
  // Qt programs publish their controls whatever the bus's switch says.
  bool AlwaysPublish = true;
};

// The desktop's accessibility switch (org.a11y.Status.IsEnabled); nothing
// when the bus does not tell.
inline std::optional<bool> AccessibilityEnabled() {
  TCommandResult result =
      RunCommand({"dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled"},
                 "", 10s);
  if (result.Status != 0) return std::nullopt;
  if (result.Output.find("boolean true") != std::string::npos) return true;
  if (result.Output.find("boolean false") != std::string::npos) return false;
  return std::nullopt;
}
inline void SetAccessibilityEnabled(bool on) {
  RunCommand({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
              "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
              std::string("variant:boolean:") + (on ? "true" : "false")},
             "", 10s);
}

// The screen's resolution announced to programs started meanwhile
// (Xft.dpi), back to 96 at the end.
class TAnnouncedDpi {
 public:
  explicit TAnnouncedDpi(int dpi) { Announce(dpi); }
  ~TAnnouncedDpi() { Announce(96); }
  TAnnouncedDpi(const TAnnouncedDpi&) = delete;
  TAnnouncedDpi& operator=(const TAnnouncedDpi&) = delete;

 private:
  static void Announce(int dpi) {
    RunCommand({"xrdb", "-nocpp", "-merge"}, "Xft.dpi: " + std::to_string(dpi) + "\n", 10s);
  }
};

class TTargetProgram {
 public:
  // Placed at `at` ("x,y"); onBus, when given, says once the program is on
  // the accessibility bus, which it joins a little after it shows.
  TTargetProgram(TTestDisplay& display, const TProgram& program, const std::filesystem::path& dir, const char* at,
                 const std::vector<std::string>& env = {}, const std::function<bool(TWindowId)>& onBus = {})
      : FDisplay(display) {
    const std::filesystem::path out = dir / (std::string(program.Name) + "-widgets");
    std::vector<std::string> argv = {"env", "-u", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"};
    if (program.AlwaysPublish) argv.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {program.Path, program.Title, out.string(), at});
    FProcess = TTestProcess(argv, (dir / (std::string(program.Name) + ".log")).string());
    Window = display.WaitForWindow(program.Title);
    Frame = display.SteadyGeometry(display.TopLevelFrame(Window));
    Client = display.SteadyGeometry(Window);
    // The report follows the last move; read it once it is there and fits.
    // A safety net: a GTK 4 program drawing in software on two busy cores
    // took over 10 s to show.
    if (!WaitUntil([&] { return Read(out) && Widgets.count("button") && Inside(Widgets["button"]); }, 30s, 50ms))
      throw std::runtime_error(std::string(program.Name) + ": no widget rectangles");
    if (onBus && !WaitUntil([&] { return onBus(Window); }, 15s, 50ms))
      throw std::runtime_error(std::string(program.Name) + ": not on the accessibility bus");
  }
  ~TTargetProgram() {
    Resume();
    FProcess.Stop();
  }
  TTargetProgram(const TTargetProgram&) = delete;
  TTargetProgram& operator=(const TTargetProgram&) = delete;

  // Stops the program, so that it answers nothing, and lets it go on.
  void Pause() { kill(FProcess.Pid(), SIGSTOP); }
  void Resume() { kill(FProcess.Pid(), SIGCONT); }

  // Active, the pointer at (pointerX, pointerY), and the area drawn the same
  // over a few polls; returns what it shows.
  TTestImage Settled(const TGeometry& area, int pointerX, int pointerY) {
    FDisplay.Activate(Window);
    FDisplay.MovePointer(pointerX, pointerY);
    // Its hover look starts once it has handled the motion, not before.
    FDisplay.WaitUntilHandled(Window);
    TTestImage last = FDisplay.ScreenArea(area);
    int same = 0;
    WaitUntil(
        [&] {
          TTestImage now = FDisplay.ScreenArea(area);
          same = now == last ? same + 1 : 0;
          last = std::move(now);
          return same >= 4;
        },
        5s, 60ms);
    return last;
  }

  TWindowId Window = 0;
  TGeometry Frame, Client;
  std::map<std::string, TGeometry> Widgets;

 private:
  bool Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string name;
    TGeometry g;
    Widgets.clear();
    while (in >> name >> g.X >> g.Y >> g.Width >> g.Height) Widgets[name] = g;
    return !Widgets.empty();
  }
  bool Inside(const TGeometry& g) const {
    return g.X >= Client.X && g.Y >= Client.Y && g.X + g.Width <= Client.X + Client.Width &&
           g.Y + g.Height <= Client.Y + Client.Height;
  }

  TTestDisplay& FDisplay;
  TTestProcess FProcess;
};

}  // namespace AccessibleTarget
