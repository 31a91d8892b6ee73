#pragma once
// The program as a user drives it: started on its own, a capture dragged
// from its "Get Control Image" button to the bare desktop (the whole
// screen) or onto a window with the real pointer (XTest), watched from
// outside until its view shows the new image, then Ctrl+C and the PNG
// received by another client.

#include <memory>
#include <optional>
#include <thread>
#include <string>

#include "bench/capture/BenchX11.h"
#include "bench/capture/Peers.h"
#include "tests/gui_support/GuiSupport.h"

namespace CaptureBench {

struct TCaptureRun {
  double ReleaseToViewMs = 0;
  std::optional<double> ReleaseToPngMs;  // nothing when no PNG came
  size_t PngBytes = 0;
  // Processor time spent from 10 ms after the release until the view
  // shows (at most until 50 ms), and that span.
  double WaitProcessorMs = 0, WaitSpanMs = 0;
  double LongestPingMs = 0;
  int64_t ResidentAfterCapture = 0, ResidentAfterCopy = 0;
};

class TProgramDriver {
 public:
  // Starts the program and waits until its window is drawn and settled.
  explicit TProgramDriver(const std::string& exe);
  ~TProgramDriver();
  TProgramDriver(const TProgramDriver&) = delete;
  TProgramDriver& operator=(const TProgramDriver&) = delete;

  int64_t IdleResident() const { return FIdleResident; }
  // One capture of the whole screen: the marker in the screen's top-left
  // corner takes a new colour first, so the view's first pixel tells when
  // the new image shows.
  TCaptureRun Capture(int round);
  // One capture of the window (WindowArea), which nothing covers; its
  // background takes the new colour.
  TCaptureRun CaptureWindow(int round);
  // A window of up to 1920 x 1080 (the screen's less a margin), placed
  // clear of the program's own; shown from the first CaptureWindow.
  TArea WindowArea() const;

  // One capture of a window that the program's form covers in part (its
  // program repaints what is uncovered 60 ms after the Expose), or that a
  // small window of another program covers; the view's first pixel lies
  // under the cover.
  enum class TCover { ByOwnForm, ByOther };
  TCaptureRun CaptureCovered(int round, TCover cover);
  TArea CoveredArea(TCover cover) const;

 private:
  uint32_t MarkerColor(int round) const;
  bool ViewShows(uint32_t color);
  // Presses the button, drags to (x, y) and releases; then as Capture.
  TCaptureRun DragAndMeasure(int x, int y, uint32_t color);

  std::unique_ptr<TPingWatcher> FPing;
  GuiTest::TTestDisplay FDisplay;
  GuiTest::TTestProcess FProcess;
  GuiTest::TWindowId FWindow = 0;
  GuiTest::TGeometry FClient;
  TClipboardClient FClipboard;
  struct TMarker;
  std::unique_ptr<TMarker> FMarker;
  struct TLatePainter;
  std::unique_ptr<TLatePainter> FLatePainter;
  int64_t FIdleResident = 0;
};

}  // namespace CaptureBench
