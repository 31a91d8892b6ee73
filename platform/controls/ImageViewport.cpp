#include "platform/controls/ImageViewport.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Enlargements are whole factors only, so every image pixel becomes a
// square of view pixels.
constexpr double kZoomSteps[] = {1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1, 2, 3, 4, 6, 8, 12, 16};
constexpr double kSame = 1e-9;

int Scaled(int size, double zoom) { return static_cast<int>(std::lround(size * zoom)); }

}  // namespace

void TImageViewport::SetImageSize(int width, int height) {
  FImageWidth = std::max(width, 0);
  FImageHeight = std::max(height, 0);
  FScrollX = FScrollY = 0;
  Layout();
}

void TImageViewport::SetViewSize(int width, int height, int barThickness) {
  FViewWidth = std::max(width, 0);
  FViewHeight = std::max(height, 0);
  FBar = std::max(barThickness, 0);
  Layout();
}

int TImageViewport::ContentWidth() const { return Scaled(FImageWidth, FZoom); }
int TImageViewport::ContentHeight() const { return Scaled(FImageHeight, FZoom); }
int TImageViewport::MaxScrollX() const { return std::max(ContentWidth() - FPageWidth, 0); }
int TImageViewport::MaxScrollY() const { return std::max(ContentHeight() - FPageHeight, 0); }

void TImageViewport::ScrollTo(int x, int y) {
  FScrollX = std::clamp(x, 0, MaxScrollX());
  FScrollY = std::clamp(y, 0, MaxScrollY());
}

// A bar takes room from the other direction, which may make that one need
// a bar in turn.
void TImageViewport::Layout() {
  if (FFit) FZoom = FitZoom();
  const int width = ContentWidth(), height = ContentHeight();
  FHorizontalBar = width > FViewWidth;
  FVerticalBar = height > FViewHeight - (FHorizontalBar ? FBar : 0);
  FHorizontalBar = width > FViewWidth - (FVerticalBar ? FBar : 0);
  FPageWidth = std::max(FViewWidth - (FVerticalBar ? FBar : 0), 0);
  FPageHeight = std::max(FViewHeight - (FHorizontalBar ? FBar : 0), 0);
  ScrollTo(FScrollX, FScrollY);
}

double TImageViewport::FitZoom() const {
  if (FImageWidth == 0 || FImageHeight == 0 || FViewWidth == 0 || FViewHeight == 0) return 1;
  const double zoom = std::min({1.0, static_cast<double>(FViewWidth) / FImageWidth,
                                static_cast<double>(FViewHeight) / FImageHeight});
  return std::max(zoom, 1e-6);
}

int TImageViewport::LineStep() const { return std::max(std::min(FPageWidth, FPageHeight) / 10, 16); }

bool TImageViewport::Key(const TViewportKey& key) {
  const int line = LineStep();
  switch (key.Kind) {
    case TViewportKey::Left:
      ScrollBy(-line, 0);
      break;
    case TViewportKey::Right:
      ScrollBy(line, 0);
      break;
    case TViewportKey::Up:
      ScrollBy(0, -line);
      break;
    case TViewportKey::Down:
      ScrollBy(0, line);
      break;
    case TViewportKey::PageUp:
      ScrollBy(0, -std::max(FPageHeight - line, 1));
      break;
    case TViewportKey::PageDown:
      ScrollBy(0, std::max(FPageHeight - line, 1));
      break;
    case TViewportKey::Home:
      ScrollTo(key.Ctrl ? 0 : FScrollX, 0);
      break;
    case TViewportKey::End:
      ScrollTo(key.Ctrl ? MaxScrollX() : FScrollX, MaxScrollY());
      break;
    default:
      return false;
  }
  return true;
}

void TImageViewport::Wheel(double steps, bool horizontal) {
  const int distance = static_cast<int>(std::lround(-steps * 3 * LineStep()));
  if (horizontal)
    ScrollBy(distance, 0);
  else
    ScrollBy(0, distance);
}

void TImageViewport::ZoomAt(double zoom, int x, int y) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // The image point under (x, y), in image pixels.
  const double imageX = (FScrollX + x) / FZoom, imageY = (FScrollY + y) / FZoom;
  FFit = false;
  FZoom = zoom;
  Layout();
  ScrollTo(static_cast<int>(std::lround(imageX * zoom - x)), static_cast<int>(std::lround(imageY * zoom - y)));
}

void TImageViewport::ZoomIn(int x, int y) {
  const double* next = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps),
                                    [&](double step) { return step > FZoom + kSame; });
  if (next != std::end(kZoomSteps)) ZoomAt(*next, x, y);
}

void TImageViewport::ZoomOut(int x, int y) {
  const double* below = nullptr;
  for (const double& step : kZoomSteps)
    if (step < FZoom - kSame) below = &step;
  if (below) ZoomAt(*below, x, y);
}

void TImageViewport::ActualSize() { ZoomAt(1, FPageWidth / 2, FPageHeight / 2); }

void TImageViewport::Fit() {
  FFit = true;
  Layout();
}
