// Panels, image views and timers on Qt: painted widgets and QTimer.

#include <QImage>
#include <QPainter>
#include <QTimer>

#include "platform/base/Exceptions.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/QtBridge.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace {

QColor QtColor(TColor color) {
  COLORREF rgb = ColorToRGB(color);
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

// A graphic the view cannot paint from as it is, drawn onto a 32-bit bitmap
// once: another bitmap format converted, anything else drawn over the view's
// own background so that transparent parts (an icon's corners) show it.
std::unique_ptr<TBitmap> Converted(TGraphic& graphic, const QColor& background) {
  auto converted = std::make_unique<TBitmap>();
  if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
    converted->CopyFrom(bitmap);
    converted->SetPixelFormat(TPixelFormat::pf32bit);
    return converted;
  }
  converted->SetPixelFormat(TPixelFormat::pf32bit);
  converted->SetSize(graphic.Width(), graphic.Height());
  converted->Canvas().Brush().SetColor(RGB(background.red(), background.green(), background.blue()));
  converted->Canvas().FillRect(RECT{0, 0, graphic.Width(), graphic.Height()});
  converted->Canvas().Draw(0, 0, graphic);
  return converted;
}

class TImageWidget : public TBridge<QWidget> {
 public:
  // The picture changed: what was painted from may be gone already.
  void Invalidate() {
    FDirty = true;
    FImage = QImage();
    FConverted.reset();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    TControlImpl* impl = TControlImpl::Of(this);
    if (!impl) return;
    auto& view = static_cast<TImage&>(impl->Control());
    if (FDirty) {
      FDirty = false;
      ostrane::controls::Guarded(&view, [&] { Prepare(view); });
    }
    if (FImage.isNull()) return;
    QRect target(0, 0, FImage.width(), FImage.height());
    if (view.Stretch())
      target = rect();
    else if (view.Center())
      target.moveTo((width() - FImage.width()) / 2, (height() - FImage.height()) / 2);
    QPainter painter(this);
    // Flipped top to bottom about the target's middle.
    painter.translate(0, 2 * target.top() + target.height());
    painter.scale(1, -1);
    painter.drawImage(target, FImage);
  }

 private:
  void Prepare(TImage& view) {
    TGraphic* graphic = view.Picture().Graphic();
    if (!graphic || graphic->Empty()) return;
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap || bitmap->BitsPerPixel() != 32) {
      FConverted = Converted(*graphic, palette().color(backgroundRole()));
      bitmap = FConverted.get();
    }
    FImage = RowsOf(*bitmap);
    if (FImage.isNull()) throw EOutOfMemory(RtlText::SOutOfMemory);
  }

  QImage FImage;
  std::unique_ptr<TBitmap> FConverted;
  bool FDirty = true;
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
}

void TImage::SetStretch(bool value) {
  FStretch = value;
  Impl().Widget()->update();
}

void TImage::SetCenter(bool value) {
  FCenter = value;
  Impl().Widget()->update();
}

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
