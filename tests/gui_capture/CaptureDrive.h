#pragma once
// Shared by the end-to-end capture tests: the target program, the drag
// with the real pointer, and the images the target's windows must give.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui_capture/target/TargetLayout.h"
#include "tests/gui_support/GuiSupport.h"

namespace CaptureDrive {

using namespace GuiTest;

inline bool WithWindowManager() {
  const char* mode = std::getenv("OSTRANE_WM_MODE");
  return mode && std::string(mode) != "nowm";
}

// The target program, started for one test and killed after it.
class TTarget {
 public:
  TTarget(TTestDisplay& display, int x, int y, const std::vector<std::string>& options = {}) : FDisplay(display) {
    std::vector<std::string> argv = {OSTRANE_CAPTURE_TARGET, "--at", std::to_string(x) + "," + std::to_string(y)};
    argv.insert(argv.end(), options.begin(), options.end());
    FProcess = TTestProcess(argv, "/dev/null");
    Window = display.WaitForWindow(CaptureTarget::Title);
    display.SteadyGeometry(display.TopLevelFrame(Window));
    // Captures are compared with the known pixels, so wait until they show.
    if (!WaitUntil([&] { return Shows("target red") && Shows("target pattern"); }, 10000ms, 50ms))
      throw std::runtime_error("the capture target did not draw itself");
  }
  // Whether the screen shows the child as it should look.
  bool Shows(const std::string& name);
  TWindowId Child(const std::string& name) {
    auto found = FDisplay.FindWindow(name);
    if (!found) throw std::runtime_error("no child " + name);
    return *found;
  }
  TGeometry Geometry(TWindowId window) { return FDisplay.Geometry(window).value(); }
  TGeometry FrameGeometry() { return Geometry(FDisplay.TopLevelFrame(Window)); }

  TWindowId Window = 0;

 private:
  TTestDisplay& FDisplay;
  std::string FProgram;
  TTestProcess FProcess;
};

// The capture button of a host at that place has drawn its caption: the
// host is past its start and takes input. Waits up to 10 s.
inline bool HostButtonDrawn(TTestDisplay& display, const TGeometry& host) {
  return WaitUntil([&] { return display.ShowsDarkText({host.X + 483, host.Y + 11, 99, 19}); }, 10s, 50ms);
}

// The n-th capture a capture host wrote into its folder, once it is there.
inline std::optional<TTestImage> HostCapture(const std::string& folder, int n, std::chrono::milliseconds timeout = 10s,
                                             std::chrono::milliseconds poll = 20ms) {
  const std::string path = folder + "/capture-" + std::to_string(n) + ".bmp";
  if (!WaitUntil([&] { return std::filesystem::exists(path); }, timeout, poll)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return DecodeBmp(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The capture host (a form holding only the capture button) in a folder of
// its own, which goes with it; its n-th capture read back from there.
class THost {
 public:
  THost(TTestDisplay& display, std::string program) : FDisplay(display), FProgram(std::move(program)) {
    char dir[] = "/tmp/ostrane-host-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("no folder for the host");
    OutDir = dir;
  }
  ~THost() {
    Stop();
    std::filesystem::remove_all(OutDir);
  }
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // Started afresh, its captures counted from 1 again; returns once the
  // button is drawn.
  void Start() {
    Stop();
    for (const auto& entry : std::filesystem::directory_iterator(OutDir))
      if (entry.path().extension() == ".bmp") std::filesystem::remove(entry.path());
    FProcess = TTestProcess({FProgram, OutDir}, OutDir + "/host.log");
    Window = FDisplay.WaitForWindow(Title);
    Geometry = FDisplay.SteadyGeometry(Window);
    if (!HostButtonDrawn(FDisplay, Geometry)) throw std::runtime_error("the host did not draw its button");
  }
  void Stop() {
    if (!Window) return;
    FProcess.Stop();
    FDisplay.WaitForWindowGone(Title);
    Window = 0;
  }
  std::pair<int, int> ButtonCenter() const {
    return {Geometry.X + MainForm::CaptureButton.X, Geometry.Y + MainForm::CaptureButton.Y};
  }
  std::optional<TTestImage> Capture(int n) { return HostCapture(OutDir, n); }

  static constexpr const char* Title = "Ostrane capture host";
  std::string OutDir;
  TWindowId Window = 0;
  TGeometry Geometry;

 private:
  TTestDisplay& FDisplay;
  std::string FProgram;
  TTestProcess FProcess;
};

// Presses the button at (fromX, fromY), moves the pointer in steps to
// (toX, toY), calls duringDrag there and releases. The program owning the
// window has handled the press before the pointer moves and the last step
// before duringDrag; the steps keep the pace of a hand.
inline void Drag(TTestDisplay& display, TWindowId program, int fromX, int fromY, int toX, int toY, int button,
                 const std::function<void()>& duringDrag = {}) {
  display.MovePointer(fromX, fromY);
  EXPECT_TRUE(display.WaitUntilHandled(program));
  display.PressButton(button);
  EXPECT_TRUE(display.WaitUntilHandled(program));
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    display.MovePointer(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  EXPECT_TRUE(display.WaitUntilHandled(program));
  if (duringDrag) duringDrag();
  display.ReleaseButton(button);
}

// What a child window of the target shows, its descendants included.
inline TTestImage ChildImage(const std::string& name) {
  using namespace CaptureTarget;
  int index = 0;
  while (std::string(Children[index].Name) != name) ++index;
  const TChild& c = Children[index];
  int b = c.Border;
  TTestImage image(c.Width + 2 * b, c.Height + 2 * b, BorderColor);
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) image.At(b + x, b + y) = c.Color == Patterned ? PatternPixel(x, y) : c.Color;
  for (const TChild& inner : Children)
    if (inner.Parent == index)
      for (int y = 0; y < inner.Height; ++y)
        for (int x = 0; x < inner.Width; ++x) image.At(b + inner.X + x, b + inner.Y + y) = inner.Color;
  return image;
}

inline bool TTarget::Shows(const std::string& name) {
  auto found = FDisplay.FindWindow(name);
  if (!found) return false;
  auto geometry = FDisplay.Geometry(*found);
  return geometry && FDisplay.ScreenArea(*geometry) == ChildImage(name);
}

// A point in the middle of a child, away from its own children.
inline std::pair<int, int> ChildPoint(TTarget& target, const std::string& name) {
  TGeometry g = target.Geometry(target.Child(name));
  if (name == "target blue") return {g.X + 10, g.Y + g.Height - 10};
  return {g.CenterX(), g.CenterY()};
}

// Whether the pointer shows the hand: by its name where the cursor theme
// named it, else by the image of the cursor font's hand.
inline bool IsHandCursor(const TCursorImage& cursor, const TCursorImage& handReference) {
  for (const char* name : {"hand2", "hand1", "pointing_hand", "pointer", "hand"})
    if (cursor.Name == name) return true;
  return cursor.SameImage(handReference);
}

}  // namespace CaptureDrive
