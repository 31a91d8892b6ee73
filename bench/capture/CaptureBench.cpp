// The time from the release of the capture button to the view holding the
// new image, for a 1920 x 1080 window (the whole screen of the virtual
// display), beside its parts: the 100 ms wait that is the floor, the copy of
// the screen pixels and the copy into the view. Needs a display:
//   tests/gui/with-display.sh --no-wm build-desktop/bench/capture/capture_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/desktop/Desktop.h"
#include "platform/graphics/Picture.h"

namespace {

class TProbeButton : public TnbGetWindowsHandleButton {
 public:
  using TnbGetWindowsHandleButton::MouseDown;
  using TnbGetWindowsHandleButton::MouseUp;
  using TnbGetWindowsHandleButton::TnbGetWindowsHandleButton;
};

// A small form in the top-left corner, as the main window holds the button.
struct TBenchForm {
  TBenchForm() {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(20, 20, 737, 529);
    View = new TImage(Form.get());
    View->SetParent(Form.get());
    View->SetBounds(0, 48, 729, 447);
    Button = new TProbeButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(480, 8, 105, 25);
    Button->SetOnNewBitmap([this](TObject*, TBitmap* bitmap) { View->Picture().Bitmap().CopyFrom(bitmap); });
    Form->Show();
    for (int i = 0; i < 20; ++i) Application->ProcessMessages();
  }
  std::unique_ptr<TForm> Form;
  TImage* View = nullptr;
  TProbeButton* Button = nullptr;
};

TBenchForm* GForm = nullptr;

// Release on the bare desktop far from the form: the capture is the whole screen.
void ReleaseToView(benchmark::State& state) {
  TProbeButton& button = *GForm->Button;
  POINT origin = button.ClientToScreen(POINT{0, 0});
  POINT release{Screen->Width() - 10 - origin.x, Screen->Height() - 10 - origin.y};
  for (auto _ : state) {
    state.PauseTiming();
    button.MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    Application->ProcessMessages();
    state.ResumeTiming();
    button.MouseUp(TMouseButton::mbLeft, 0, release.x, release.y);
  }
  TBitmap& shown = GForm->View->Picture().Bitmap();
  state.counters["width"] = shown.Width();
  state.counters["height"] = shown.Height();
}
BENCHMARK(ReleaseToView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The floor: one period of the 100 ms timer, pumping messages meanwhile.
void WaitFloor(benchmark::State& state) {
  TTimer timer(nullptr);
  timer.SetInterval(100);
  timer.SetEnabled(false);
  timer.OnTimer = [&](TObject*) { timer.SetEnabled(false); };
  for (auto _ : state) {
    timer.SetEnabled(true);
    while (timer.Enabled()) Application->ProcessMessages();
  }
}
BENCHMARK(WaitFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Reading the screen's 1920 x 1080 pixels through the window device context.
void ScreenCopy(benchmark::State& state) {
  HWND desktop = GetDesktopWindow();
  RECT rect;
  GetWindowRect(desktop, &rect);
  TBitmap bitmap;
  bitmap.SetWidth(rect.right - rect.left);
  bitmap.SetHeight(rect.bottom - rect.top);
  for (auto _ : state) {
    HDC dc = GetWindowDC(desktop);
    BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(desktop, dc);
  }
}
BENCHMARK(ScreenCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The handler's copy of the captured bitmap into the view.
void CopyIntoView(benchmark::State& state) {
  TBitmap bitmap;
  bitmap.SetWidth(1920);
  bitmap.SetHeight(1080);
  for (auto _ : state) {
    GForm->View->Picture().Bitmap().CopyFrom(&bitmap);
    Application->ProcessMessages();
  }
}
BENCHMARK(CopyIntoView)->Unit(benchmark::kMillisecond)->UseRealTime();

// The next capture's white fill over the whole bitmap. While the view
// shares the last image, the bitmap first takes a section of its own: its
// allocation and the copy of the old rows are the price of sharing.
void FillAfterSharing(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  TBitmap capture;
  capture.SetWidth(Screen->Width());
  capture.SetHeight(Screen->Height());
  TBitmap view;
  const RECT all{0, 0, capture.Width(), capture.Height()};
  for (auto _ : state) {
    state.PauseTiming();
    if (shared) view.CopyFrom(&capture);
    state.ResumeTiming();
    capture.Canvas().FillRect(all);
  }
  state.SetLabel(shared ? "shared with the view" : "held alone");
}
BENCHMARK(FillAfterSharing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "capture_bench needs a display: run it through tests/gui/with-display.sh\n");
    return 0;
  }
  TApplicationScope scope(argc, argv);
  RegisterStandardComponents();
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  {
    TBenchForm form;
    GForm = &form;
    benchmark::RunSpecifiedBenchmarks();
    GForm = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
