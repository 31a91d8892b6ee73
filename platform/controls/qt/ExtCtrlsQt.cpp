// Panels, image views and timers on Qt: painted widgets and QTimer.

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <QTimer>

#include "platform/base/Exceptions.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/ViewRows.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace {

QColor QtColor(TColor color) {
  COLORREF rgb = DesktopColor(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

class TPanelWidget : public TBridge<QWidget> {
 protected:
  void paintEvent(QPaintEvent*) override {
    TControlImpl* impl = TControlImpl::Of(this);
    if (!impl) return;
    auto& panel = static_cast<TPanel&>(impl->Control());
    QPainter painter(this);
    QRect r = rect();
    DrawBevel(painter, r, panel.BevelOuter(), panel.BevelWidth());
    r.adjust(panel.BorderWidth(), panel.BorderWidth(), -panel.BorderWidth(), -panel.BorderWidth());
    DrawBevel(painter, r, panel.BevelInner(), panel.BevelWidth());
  }

 private:
  // A raised bevel is light on the top and left, dark on the bottom and
  // right; a lowered one the other way round. r shrinks by the bevel.
  static void DrawBevel(QPainter& painter, QRect& r, TPanelBevel bevel, int width) {
    if (bevel == TPanelBevel::bvNone) return;
    QColor light = QtColor(clBtnHighlight), dark = QtColor(clBtnShadow);
    if (bevel == TPanelBevel::bvLowered) std::swap(light, dark);
    for (int i = 0; i < width; ++i) {
      if (bevel != TPanelBevel::bvSpace) {
        painter.setPen(light);
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
        painter.setPen(dark);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
      }
      r.adjust(1, 1, -1, -1);
    }
  }
};

// The rows of a 32-bit bitmap as Qt reads them, without a copy. They are
// stored bottom row first, so the image is upside down until drawn flipped.
QImage RowsOf(const TBitmap& bitmap) {
  return QImage(bitmap.ReadOnlyBits(), bitmap.Width(), bitmap.Height(), bitmap.RowBytes(), QImage::Format_RGB32);
}

TViewportKey ViewportKeyOf(const QKeyEvent& event) {
  static const std::pair<int, TViewportKey::TKind> keys[] = {
      {Qt::Key_Left, TViewportKey::Left},     {Qt::Key_Right, TViewportKey::Right},
      {Qt::Key_Up, TViewportKey::Up},         {Qt::Key_Down, TViewportKey::Down},
      {Qt::Key_PageUp, TViewportKey::PageUp}, {Qt::Key_PageDown, TViewportKey::PageDown},
      {Qt::Key_Home, TViewportKey::Home},     {Qt::Key_End, TViewportKey::End},
  };
  TViewportKey key;
  key.Ctrl = event.modifiers() & Qt::ControlModifier;
  for (const auto& [code, kind] : keys)
    if (code == event.key()) key.Kind = kind;
  return key;
}

// The view: the part of the picture its viewport shows, drawn straight from
// the bitmap's rows through a transform (never a scaled copy), and the
// scroll bars beside it.
class TImageWidget : public TBridge<QWidget> {
 public:
  TImageWidget() {
    for (QScrollBar* bar : {&FHorizontal, &FVertical}) {
      bar->setParent(this);
      bar->hide();
      bar->setFocusPolicy(Qt::NoFocus);
      QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { BarMoved(); });
    }
  }

  // The picture changed: what was painted from may be gone already.
  void Invalidate() {
    FDirty = true;
    FImage = QImage();
    FRows.Reset();
    FReduced = QImage();
    FReducedKey = {};
    update();
  }

  // The viewport changed: bars and page follow it.
  void ShowViewport() {
    TImage* view = View();
    if (!view) return;
    const TImageViewport& viewport = view->Viewport();
    const bool scrolls = view->Scrolls();
    // A click gives a scrolling view the keyboard; tabbing passes it by, so
    // the form's first focus stays on its buttons.
    setFocusPolicy(scrolls ? Qt::ClickFocus : Qt::NoFocus);
    const int bar = BarThickness();
    FUpdatingBars = true;
    FHorizontal.setGeometry(0, height() - bar, viewport.PageWidth(), bar);
    FHorizontal.setRange(0, viewport.MaxScrollX());
    FHorizontal.setPageStep(std::max(viewport.PageWidth(), 1));
    FHorizontal.setSingleStep(viewport.LineStep());
    FHorizontal.setValue(viewport.ScrollX());
    FHorizontal.setVisible(scrolls && viewport.HorizontalBar());
    FVertical.setGeometry(width() - bar, 0, bar, viewport.PageHeight());
    FVertical.setRange(0, viewport.MaxScrollY());
    FVertical.setPageStep(std::max(viewport.PageHeight(), 1));
    FVertical.setSingleStep(viewport.LineStep());
    FVertical.setValue(viewport.ScrollY());
    FVertical.setVisible(scrolls && viewport.VerticalBar());
    FUpdatingBars = false;
    update();
  }

  int BarThickness() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    TImage* view = View();
    if (!view) return;
    if (FDirty) {
      FDirty = false;
      ostrane::controls::Guarded(view, [&] { Prepare(*view); });
    }
    if (FImage.isNull()) return;
    QPainter painter(this);
    if (view->Scrolls())
      PaintViewport(painter, view->Viewport(), event->rect());
    else
      PaintPlaced(painter, *view);
  }

  void resizeEvent(QResizeEvent* event) override {
    TBridge<QWidget>::resizeEvent(event);
    Input([&](TImageViewport& viewport) { viewport.SetViewSize(width(), height(), BarThickness()); });
  }

  void wheelEvent(QWheelEvent* event) override {
    TImage* view = View();
    if (!view || !view->Scrolls()) return TBridge<QWidget>::wheelEvent(event);
    const QPoint delta = event->angleDelta();
    const bool horizontal = delta.y() == 0 || (event->modifiers() & Qt::ShiftModifier);
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    const QPoint at = event->position().toPoint();
    const bool zoom = event->modifiers() & Qt::ControlModifier;
    Input(
        [&](TImageViewport& viewport) {
          if (!zoom) return viewport.Wheel(steps, horizontal);
          if (steps > 0) viewport.ZoomIn(at.x(), at.y());
          if (steps < 0) viewport.ZoomOut(at.x(), at.y());
        },
        zoom);
    event->accept();
  }

  void keyPressEvent(QKeyEvent* event) override {
    TImage* view = View();
    if (view && view->Scrolls()) {
      if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) FSpaceHeld = true;
      if (event->key() == Qt::Key_Space) return;
      if (event->key() == Qt::Key_F && !(event->modifiers() & ~Qt::KeypadModifier)) {
        ostrane::controls::Guarded(view, [&] { view->Fit(); });
        return;
      }
      const TViewportKey key = ViewportKeyOf(*event);
      bool taken = false;
      if (key.Kind != TViewportKey::None) Input([&](TImageViewport& viewport) { taken = viewport.Key(key); });
      if (taken) return;
    }
    TBridge<QWidget>::keyPressEvent(event);
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) FSpaceHeld = false;
    TBridge<QWidget>::keyReleaseEvent(event);
  }

  void focusOutEvent(QFocusEvent* event) override {
    FSpaceHeld = false;
    TBridge<QWidget>::focusOutEvent(event);
  }

  // A press takes the focus, so the keys scroll; the middle button, or the
  // left one while Space is held, starts dragging the image.
  void mousePressEvent(QMouseEvent* event) override {
    TImage* view = View();
    if (view && view->Scrolls()) setFocus(Qt::MouseFocusReason);
    const bool pan = event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && FSpaceHeld);
    if (view && view->Scrolls() && pan) {
      FPanning = true;
      FPanFrom = event->position().toPoint();
      setCursor(Qt::ClosedHandCursor);
      // The view's own gesture: the press's implicit grab keeps the moves
      // coming, which the control's capture would take.
      return;
    }
    TBridge<QWidget>::mousePressEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (FPanning) {
      const QPoint at = event->position().toPoint(), moved = at - FPanFrom;
      FPanFrom = at;
      Input([&](TImageViewport& viewport) { viewport.ScrollBy(-moved.x(), -moved.y()); });
    }
    TBridge<QWidget>::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (FPanning && !(event->buttons() & (Qt::MiddleButton | Qt::LeftButton))) {
      FPanning = false;
      unsetCursor();
      return;
    }
    TBridge<QWidget>::mouseReleaseEvent(event);
  }

 private:
  TImage* View() const {
    TControlImpl* impl = TControlImpl::Of(this);
    return impl ? &static_cast<TImage&>(impl->Control()) : nullptr;
  }

  // Runs input on the viewport and shows the result.
  void Input(const std::function<void(TImageViewport&)>& change, bool zoomChanged = false) {
    TImage* view = View();
    if (!view) return;
    ostrane::controls::Guarded(view, [&] {
      change(view->ViewportForInput());
      view->ViewChanged(zoomChanged);
    });
  }

  void BarMoved() {
    if (FUpdatingBars) return;
    Input([&](TImageViewport& viewport) { viewport.ScrollTo(FHorizontal.value(), FVertical.value()); });
  }

  // The rows are stored bottom row first: drawn flipped about the image's
  // middle. Only the part in the damaged rectangle of the page is drawn;
  // whole enlargements sample the nearest pixel, reductions filter.
  void PaintViewport(QPainter& painter, const TImageViewport& viewport, const QRect& damaged) {
    const QRect page = QRect(0, 0, viewport.PageWidth(), viewport.PageHeight()) & damaged;
    if (page.isEmpty()) return;
    painter.setClipRect(page);
    if (viewport.Zoom() <= 0.5 + 1e-9) return PaintReduced(painter, viewport);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, viewport.Shrinks());
    const double zoom = viewport.Zoom();
    const int height = FImage.height();
    painter.translate(-viewport.ScrollX(), -viewport.ScrollY());
    painter.scale(zoom, zoom);
    painter.translate(0, height);
    painter.scale(1, -1);
    // The image pixels under the page, one more around for the filter.
    const double left = (viewport.ScrollX() + page.left()) / zoom, top = (viewport.ScrollY() + page.top()) / zoom;
    QRect source(static_cast<int>(left) - 1, 0, static_cast<int>(page.width() / zoom) + 3, 0);
    const int firstRow = static_cast<int>(top) - 1, rows = static_cast<int>(page.height() / zoom) + 3;
    source.setTop(height - (firstRow + rows));
    source.setHeight(rows);
    source &= FImage.rect();
    if (!source.isEmpty()) painter.drawImage(source, FImage, source);
  }

  // Reductions to a half or less average all the image pixels under each
  // view pixel (a filter of the nearest four would pass most of them by):
  // the page's part of the rows, read in place, is reduced to an image of
  // the page's size, kept while the view shows that part at that zoom.
  void PaintReduced(QPainter& painter, const TImageViewport& viewport) {
    const double zoom = viewport.Zoom();
    const int width = FImage.width(), height = FImage.height();
    const int left = std::clamp(static_cast<int>(viewport.ScrollX() / zoom), 0, width);
    const int top = std::clamp(static_cast<int>(viewport.ScrollY() / zoom), 0, height);
    const int right =
        std::clamp(static_cast<int>(std::ceil((viewport.ScrollX() + viewport.PageWidth()) / zoom)), left, width);
    const int bottom =
        std::clamp(static_cast<int>(std::ceil((viewport.ScrollY() + viewport.PageHeight()) / zoom)), top, height);
    if (right == left || bottom == top) return;
    const int x0 = static_cast<int>(std::lround(left * zoom)), y0 = static_cast<int>(std::lround(top * zoom));
    const QRect target(x0 - viewport.ScrollX(), y0 - viewport.ScrollY(),
                       std::max(static_cast<int>(std::lround(right * zoom)) - x0, 1),
                       std::max(static_cast<int>(std::lround(bottom * zoom)) - y0, 1));
    const std::array<int, 6> key{left, top, right, bottom, target.width(), target.height()};
    if (key != FReducedKey) {
      // Bottom row first: the part starts at the row of its bottom edge.
      const QImage part(FImage.constScanLine(height - bottom) + static_cast<size_t>(left) * 4, right - left,
                        bottom - top, FImage.bytesPerLine(), QImage::Format_RGB32);
      FReduced = part.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (FReduced.isNull()) throw EOutOfMemory(RtlText::SOutOfMemory);
      FReducedKey = key;
    }
    painter.translate(0, 2 * target.top() + target.height());
    painter.scale(1, -1);
    painter.drawImage(target, FReduced);
  }

  // Stretched to the view, or centred in it, as the About box's icon is.
  void PaintPlaced(QPainter& painter, TImage& view) {
    QRect target(0, 0, FImage.width(), FImage.height());
    if (view.Stretch())
      target = rect();
    else
      target.moveTo((width() - FImage.width()) / 2, (height() - FImage.height()) / 2);
    painter.translate(0, 2 * target.top() + target.height());
    painter.scale(1, -1);
    painter.drawImage(target, FImage);
  }

  void Prepare(TImage& view) {
    const QColor background = palette().color(backgroundRole());
    TBitmap* bitmap = FRows.Of(view.Picture().Graphic(), RGB(background.red(), background.green(), background.blue()));
    if (!bitmap) return;
    FImage = RowsOf(*bitmap);
    if (FImage.isNull()) throw EOutOfMemory(RtlText::SOutOfMemory);
  }

  QImage FImage;
  TViewRows FRows;
  QImage FReduced;
  std::array<int, 6> FReducedKey{};
  bool FDirty = true;
  QScrollBar FHorizontal{Qt::Horizontal};
  QScrollBar FVertical{Qt::Vertical};
  bool FUpdatingBars = false;
  bool FSpaceHeld = false;
  bool FPanning = false;
  QPoint FPanFrom;
};

}  // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner) : TControl(owner, std::make_unique<TControlImpl>(*this, new TPanelWidget())) {
  Impl().Widget()->setAutoFillBackground(true);
  Impl().Widget()->resize(185, 41);
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  FBevelInner = bevel;
  Impl().Widget()->update();
  AlignControls();
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  FBevelOuter = bevel;
  Impl().Widget()->update();
  AlignControls();
}

void TPanel::SetBevelWidth(int width) {
  FBevelWidth = std::max(width, 1);
  Impl().Widget()->update();
  AlignControls();
}

void TPanel::SetBorderWidth(int width) {
  FBorderWidth = std::max(width, 0);
  Impl().Widget()->update();
  AlignControls();
}

// ---- TImage

TImage::TImage(TComponent* owner)
    : TControl(owner, std::make_unique<TControlImpl>(*this, new TImageWidget())),
      FPicture(std::make_unique<TPicture>()) {
  Impl().Widget()->resize(105, 105);
  FPicture->OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::PictureChanged() {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  static_cast<TImageWidget*>(Impl().Widget())->Invalidate();
  FViewport.SetImageSize(FPicture->Width(), FPicture->Height());
  ViewChanged(true);
}

void TImage::ShowViewport() { static_cast<TImageWidget*>(Impl().Widget())->ShowViewport(); }

void TImage::SetTransparent(bool value) {
  FTransparent = value;
  Impl().Widget()->update();
}

// ---- TTimer

class TTimerImpl {
 public:
  ~TTimerImpl() { Stop(); }
  bool Start(int interval) {
    Timer.start(interval);
    if (Timer.timerId() <= 0) {
      Stop();
      return false;
    }
    if (!FRunning) ++GRunning, FRunning = true;
    return true;
  }
  void Stop() {
    Timer.stop();
    if (FRunning) --GRunning, FRunning = false;
  }
  static int Running() { return GRunning; }

  QTimer Timer;

 private:
  bool FRunning = false;
  static inline int GRunning = 0;
};

int ostrane::controls::RunningTimers() { return TTimerImpl::Running(); }

TTimer::TTimer(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<TTimerImpl>()) {
  // A tick never comes before its interval has passed (the toolkit's
  // default lets it come 5% early).
  FImpl->Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FImpl->Timer, &QTimer::timeout, &FImpl->Timer, [this] {
    ostrane::controls::Guarded(this, [this] {
      if (OnTimer) OnTimer(this);
    });
  });
}

TTimer::~TTimer() { FImpl->Stop(); }

void TTimer::UpdateTimer() {
  FImpl->Stop();
  if (Loading() || !FEnabled || FInterval == 0 || !OnTimer) return;
  if (!FImpl->Start(static_cast<int>(std::min<unsigned>(FInterval, INT32_MAX)))) {
    // A timer that did not start is not enabled: a later start tries again,
    // and a wait for its tick does not spin forever.
    FEnabled = false;
    throw EOutOfResources(RtlText::SNoTimers);
  }
}
