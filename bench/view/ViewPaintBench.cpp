// The view's repaint of a 3840 x 2160 capture in a 1400 x 900 view while it
// scrolls, at 1:1 and at Fit, and while it is resized at Fit (the whole
// image reduced anew each time), each whole paint of the view rendered;
// beside it the floor: the same area copied by a plain painter into an
// image of the view's size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <memory>
#include <QWidget>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace {

constexpr int kImageWidth = 3840, kImageHeight = 2160;
constexpr int kViewWidth = 1400, kViewHeight = 900;

struct TScene {
  TForm Form{nullptr};
  TImage* View = new TImage(&Form);
  TScene() {
    Form.SetClientWidth(kViewWidth);
    Form.SetClientHeight(kViewHeight);
    View->SetParent(&Form);
    View->SetBounds(0, 0, kViewWidth, kViewHeight);
    TBitmap& bitmap = View->Picture().Bitmap();
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.SetSize(kImageWidth, kImageHeight);
    for (int y = 0; y < kImageHeight; ++y) {
      auto* row = static_cast<uint32_t*>(bitmap.ScanLine(y));
      for (int x = 0; x < kImageWidth; ++x) row[x] = uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | uint32_t(x ^ y);
    }
    Form.Show();
    // Painted only once the window is on the screen.
    QWindow* window = Form.Impl().Widget()->windowHandle();
    for (int i = 0; i < 200 && !(window && window->isExposed()); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      window = Form.Impl().Widget()->windowHandle();
    }
    QCoreApplication::processEvents();
  }
  QWidget* Widget() const { return View->Impl().Widget(); }
};

std::unique_ptr<TScene> GScene;

TScene& Scene() {
  if (!GScene) GScene = std::make_unique<TScene>();
  return *GScene;
}

// Scrolls by a wheel notch's distance down and back, repainting each time.
void Scroll(benchmark::State& state, bool fit) {
  TScene& scene = Scene();
  if (fit)
    scene.View->Fit();
  else
    scene.View->ActualSize();
  // Rendered into an image of the view's size, as the window's backing
  // store receives it.
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  int step = 1;
  for (auto _ : state) {
    TImageViewport& viewport = scene.View->ViewportForInput();
    if (viewport.ScrollY() + 129 > viewport.MaxScrollY()) step = -1;
    if (viewport.ScrollY() < 129) step = 1;
    viewport.ScrollBy(step * 97, step * 129);
    scene.View->ViewChanged(false);
    scene.Widget()->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["zoom_percent"] = scene.View->Viewport().Zoom() * 100;
}

void BM_ViewScrollAtActualSize(benchmark::State& state) { Scroll(state, false); }
void BM_ViewScrollAtFit(benchmark::State& state) { Scroll(state, true); }

// A view resized at Fit reduces the whole image anew for every paint.
void BM_ViewResizedAtFit(benchmark::State& state) {
  TScene& scene = Scene();
  scene.View->Fit();
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  int width = kViewWidth;
  for (auto _ : state) {
    width = width == kViewWidth ? kViewWidth - 7 : kViewWidth;
    scene.View->SetBounds(0, 0, width, kViewHeight);
    QCoreApplication::sendPostedEvents();
    scene.Widget()->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["zoom_percent"] = scene.View->Viewport().Zoom() * 100;
  scene.View->SetBounds(0, 0, kViewWidth, kViewHeight);
}

void BM_PlainCopyOfTheViewArea(benchmark::State& state) {
  TScene& scene = Scene();
  const TBitmap& bitmap = scene.View->Picture().Bitmap();
  const QImage rows(bitmap.ReadOnlyBits(), kImageWidth, kImageHeight, bitmap.RowBytes(), QImage::Format_RGB32);
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  int y = 0;
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(QPoint(0, 0), rows, QRect(0, y, kViewWidth, kViewHeight));
    y = (y + 129) % (kImageHeight - kViewHeight);
    benchmark::DoNotOptimize(target.constBits());
  }
}

BENCHMARK(BM_ViewScrollAtActualSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewScrollAtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewResizedAtFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfTheViewArea)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TApplicationScope scope(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GScene.reset();
  return 0;
}
