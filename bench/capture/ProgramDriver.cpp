#include "bench/capture/ProgramDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace CaptureBench {

using namespace std::chrono_literals;

namespace {

// The view's top-left pixel inside the main window's client area.
constexpr int ViewLeft = 1, ViewTop = 49;
// The capture button's middle.
constexpr int ButtonX = 480 + 52, ButtonY = 8 + 12;

// An unmapped top-level of the colour, which asks the manager for its place.
Window PlacedWindow(Display* dpy, const TArea& area, uint32_t background, const char* name) {
  Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), area.X, area.Y, static_cast<unsigned>(area.Width),
                                      static_cast<unsigned>(area.Height), 0, 0, background);
  XStoreName(dpy, window, name);
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;
  hints.x = area.X;
  hints.y = area.Y;
  XSetWMNormalHints(dpy, window, &hints);
  return window;
}

}  // namespace

// A small window above everything in the screen's top-left corner, which the
// window manager leaves alone; its colour marks one capture. Beside it a
// window to capture, painted by the server from its background colour,
// which marks the capture of the window.
struct TProgramDriver::TMarker {
  Display* Dpy = XOpenDisplay(nullptr);
  Window Self = 0;
  TMarker() {
    if (!Dpy) throw std::runtime_error("no display");
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Self = XCreateWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect, &attributes);
    XMapRaised(Dpy, Self);
    XSync(Dpy, False);
  }
  ~TMarker() { XCloseDisplay(Dpy); }
  void Show(uint32_t color) {
    XSetWindowBackground(Dpy, Self, color);
    XRaiseWindow(Dpy, Self);
    XClearWindow(Dpy, Self);
    XSync(Dpy, False);
  }
  // A window painted by the server from its background, made and mapped
  // on top at the first call, given the colour at every call.
  void Paint(Window& window, const TArea& area, uint32_t color) {
    if (!window) {
      window = PlacedWindow(Dpy, area, color, "Ostrane bench window");
      XMapRaised(Dpy, window);
      XSync(Dpy, False);
      std::this_thread::sleep_for(300ms);  // mapped by the manager and painted
    }
    XSetWindowBackground(Dpy, window, color);
    XClearWindow(Dpy, window);
    XSync(Dpy, False);
  }
  // Raised above the others (through the manager, which honours it).
  void Raise(Window window) {
    XRaiseWindow(Dpy, window);
    XSync(Dpy, False);
    std::this_thread::sleep_for(50ms);
  }
  Window Target = 0, UnderOther = 0, Coverer = 0;
};

// A window whose program paints it LateMs after each Expose, on a
// connection and thread of its own; until then the server shows its grey
// background.
struct TProgramDriver::TLatePainter {
  static constexpr auto LateMs = std::chrono::milliseconds(60);
  Display* Dpy = XOpenDisplay(nullptr);
  Window Self = 0;
  GC Gc = nullptr;
  std::atomic<uint32_t> Color{0};
  std::atomic<bool> Stop{false};
  std::thread Thread;
  TLatePainter(const TArea& area) {
    if (!Dpy) throw std::runtime_error("no display");
    Self = PlacedWindow(Dpy, area, 0x808080, "Ostrane bench late painter");
    XSelectInput(Dpy, Self, ExposureMask);
    Gc = XCreateGC(Dpy, Self, 0, nullptr);
    Thread = std::thread([this, area] { Run(area); });
  }
  ~TLatePainter() {
    Stop = true;
    Thread.join();
    XCloseDisplay(Dpy);
  }
  void Run(const TArea& area) {
    const TClock::time_point never = TClock::time_point::max();
    TClock::time_point paintAt = never;
    while (!Stop) {
      while (XPending(Dpy)) {
        XEvent event;
        XNextEvent(Dpy, &event);
        if (event.type == Expose) paintAt = TClock::now() + LateMs;
      }
      if (TClock::now() >= paintAt) {
        XSetForeground(Dpy, Gc, Color);
        XFillRectangle(Dpy, Self, Gc, 0, 0, static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height));
        XFlush(Dpy);
        paintAt = never;
      }
      pollfd connection{ConnectionNumber(Dpy), POLLIN, 0};
      poll(&connection, 1, 1);
    }
  }
  // Mapped on top and painted in the colour (after the first Expose, as
  // after every later one); unmapped after its capture, so that it repaints
  // under no other.
  void Show(uint32_t color) {
    Color = color;
    XMapRaised(Dpy, Self);
    XFlush(Dpy);
    std::this_thread::sleep_for(LateMs + 100ms);
  }
  void Hide() {
    XUnmapWindow(Dpy, Self);
    XSync(Dpy, False);
  }
};

TProgramDriver::TProgramDriver(const std::string& exe)
    : FPing(std::make_unique<TPingWatcher>()), FMarker(std::make_unique<TMarker>()) {
  if (!FPing->Managing()) throw std::runtime_error("another window manager runs: start the bench without one");
  FProcess = GuiTest::TTestProcess({exe}, "/tmp/ostrane-bench-program.log");
  FWindow = FDisplay.WaitForWindow("Ostrane");
  FClient = FDisplay.SteadyGeometry(FWindow);
  // Drawn: the button's caption shows.
  if (!GuiTest::WaitUntil(
          [&] { return FDisplay.ShowsDarkText({FClient.X + 483, FClient.Y + 11, 99, 19}); }, 10s, 50ms))
    throw std::runtime_error("the program did not draw its window");
  FPing->Watch(FWindow);
  std::this_thread::sleep_for(500ms);
  FIdleResident = ResidentBytes(FProcess.Pid());
}

TProgramDriver::~TProgramDriver() {
  FLatePainter.reset();
  FProcess.Stop();
  FPing.reset();
}

uint32_t TProgramDriver::MarkerColor(int round) const {
  return static_cast<uint32_t>((40 + round * 53 % 200) << 16 | (40 + round * 97 % 200) << 8 | (40 + round * 29 % 200));
}

bool TProgramDriver::ViewShows(uint32_t color) {
  return FDisplay.ScreenArea({FClient.X + ViewLeft, FClient.Y + ViewTop, 1, 1}).At(0, 0) == color;
}

TArea TProgramDriver::WindowArea() const {
  // Right of the program's window, clear of it, as far as the screen allows.
  int x = FClient.X + FClient.Width + 40, y = FClient.Y;
  return {x, y, std::min(1920, FDisplay.ScreenWidth() - x - 40), std::min(1080, FDisplay.ScreenHeight() - y - 40)};
}

TCaptureRun TProgramDriver::Capture(int round) {
  uint32_t color = MarkerColor(round);
  FMarker->Show(color);
  // On the bare desktop, away from the strip the form shrank to.
  return DragAndMeasure(FDisplay.ScreenWidth() - 20, FDisplay.ScreenHeight() - 20, color);
}

TCaptureRun TProgramDriver::CaptureWindow(int round) {
  uint32_t color = MarkerColor(round) ^ 0x204060;
  TArea area = WindowArea();
  FMarker->Paint(FMarker->Target, area, color);
  return DragAndMeasure(area.X + area.Width / 2, area.Y + area.Height / 2, color);
}

TArea TProgramDriver::CoveredArea(TCover cover) const {
  // Left of the uncovered window, below the program's top: under the
  // program's form, or further down, under a small window of its own.
  int x = FClient.X + 100, width = FClient.Width - 60;
  if (cover == TCover::ByOwnForm) return {x, FClient.Y + 200, width, FClient.Height - 140};
  int y = FClient.Y + FClient.Height + 100;
  return {x, y, width, std::min(300, FDisplay.ScreenHeight() - y - 40)};
}

TCaptureRun TProgramDriver::CaptureCovered(int round, TCover cover) {
  uint32_t color = MarkerColor(round) ^ 0x602040;
  TArea area = CoveredArea(cover);
  if (cover == TCover::ByOwnForm) {
    if (!FLatePainter) FLatePainter = std::make_unique<TLatePainter>(area);
    FLatePainter->Show(color);
    FMarker->Raise(FWindow);
    // Below the form, where the window shows.
    TCaptureRun run = DragAndMeasure(area.X + 20, FClient.Y + FClient.Height + 30, color);
    FLatePainter->Hide();
    return run;
  }
  FMarker->Paint(FMarker->UnderOther, area, color);
  // Over the top-left part, the view's first pixel among it.
  FMarker->Paint(FMarker->Coverer, {area.X - 40, area.Y - 40, area.Width / 2, area.Height / 2}, 0x305070);
  FMarker->Raise(FMarker->Coverer);
  return DragAndMeasure(area.X + area.Width * 3 / 4, area.Y + area.Height * 3 / 4, color);
}

TCaptureRun TProgramDriver::DragAndMeasure(int toX, int toY, uint32_t color) {
  TCaptureRun run;
  FClipboard.ClearClipboard();
  int pid = FProcess.Pid();
  FDisplay.MovePointer(FClient.X + ButtonX, FClient.Y + ButtonY);
  std::this_thread::sleep_for(100ms);
  FPing->TakeLongestMs();
  FDisplay.PressButton(1);
  std::this_thread::sleep_for(150ms);
  FDisplay.MovePointer((FClient.X + ButtonX + toX) / 2, (FClient.Y + ButtonY + toY) / 2);
  FDisplay.MovePointer(toX, toY);
  std::this_thread::sleep_for(100ms);

  auto release = TClock::now();
  FDisplay.ReleaseButton(1);
  // Processor time from 10 ms after the release until the view shows, or
  // until 50 ms when it shows later: where the wait lasts longer, the wait
  // alone, else the copy and the form shown again among it.
  auto deadline = release + 10s;
  std::optional<int64_t> from;
  std::optional<TClock::time_point> fromAt;
  auto sample = [&] {
    auto now = TClock::now();
    if (!from && now >= release + 10ms) from = ProcessorNs(pid), fromAt = now;
    if (from && !run.WaitProcessorMs && now >= release + 50ms) {
      run.WaitProcessorMs = (ProcessorNs(pid) - *from) / 1e6;
      run.WaitSpanMs = Milliseconds(now - *fromAt);
    }
  };
  while (!ViewShows(color)) {
    if (TClock::now() > deadline) {
      std::string shot = GuiTest::SaveScreenshot(FDisplay, "bench-view-not-shown");
      throw std::runtime_error("the view did not show the capture (screenshot " + shot + ")");
    }
    sample();
    std::this_thread::sleep_for(200us);
  }
  if (from && !run.WaitProcessorMs) {
    run.WaitProcessorMs = (ProcessorNs(pid) - *from) / 1e6;
    run.WaitSpanMs = Milliseconds(TClock::now() - *fromAt);
  }
  run.ReleaseToViewMs = Milliseconds(TClock::now() - release);
  run.ResidentAfterCapture = ResidentBytes(pid);

  FDisplay.KeyChord("Ctrl+C");
  std::optional<std::string> png = FClipboard.ReceivePng(10s);
  if (png && png->rfind("\x89PNG", 0) == 0) {
    run.ReleaseToPngMs = Milliseconds(TClock::now() - release);
    run.PngBytes = png->size();
  }
  run.ResidentAfterCopy = ResidentBytes(pid);
  run.LongestPingMs = FPing->TakeLongestMs();
  if (std::getenv("OSTRANE_BENCH_VERBOSE")) {
    std::fprintf(stderr, "view %.1f ms, png %.1f ms, ping %.1f ms (%d answers), wait cpu %.3f ms, rss %+.1f/%+.1f MiB\n",
                 run.ReleaseToViewMs, run.ReleaseToPngMs.value_or(-1), run.LongestPingMs, FPing->Answers(),
                 run.WaitProcessorMs, (run.ResidentAfterCapture - FIdleResident) / 1048576.0,
                 (run.ResidentAfterCopy - FIdleResident) / 1048576.0);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("Rss", 0) == 0) std::fprintf(stderr, "  %s\n", line.c_str());
  }
  return run;
}

}  // namespace CaptureBench
