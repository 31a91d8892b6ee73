// Panels, image views and timers on native windows: the panel and the view
// paint into the window's off-screen bitmap, timers are thread timers.

#include <algorithm>
#include <climits>
#include <map>

#include "platform/base/Exceptions.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Win32Bridge.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace w32 = ostrane::win32;

namespace {

void DrawBevel(w32::TPaintTarget& target, RECT& r, TPanelBevel bevel, int width) {
  if (bevel == TPanelBevel::bvNone) return;
  COLORREF light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  if (bevel == TPanelBevel::bvLowered) std::swap(light, dark);
  for (int i = 0; i < width; ++i) {
    if (bevel != TPanelBevel::bvSpace) {
      target.Line(r.left, r.top, r.right - 1, r.top, light);
      target.Line(r.left, r.top, r.left, r.bottom - 1, light);
      target.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, dark);
      target.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
    }
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
}

// A graphic the view cannot paint from as it is, drawn onto a 32-bit bitmap
// once: another bitmap format converted, anything else drawn over the view's
// own background so that transparent parts (an icon's corners) show it.
std::unique_ptr<TBitmap> Converted(TGraphic& graphic, COLORREF background) {
  auto converted = std::make_unique<TBitmap>();
  if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
    converted->CopyFrom(bitmap);
    converted->SetPixelFormat(TPixelFormat::pf32bit);
    return converted;
  }
  converted->SetPixelFormat(TPixelFormat::pf32bit);
  converted->SetSize(graphic.Width(), graphic.Height());
  converted->Canvas().Brush().SetColor(background);
  converted->Canvas().FillRect(RECT{0, 0, graphic.Width(), graphic.Height()});
  converted->Canvas().Draw(0, 0, graphic);
  return converted;
}

}  // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner)
    : TControl(owner, std::make_unique<TControlImpl>(*this, w32::TWindowKind::Container)) {
  w32::SetGeometry(Impl().Window(), w32::TGeometry{0, 0, 185, 41});
  Impl().SetPainter([this](w32::TPaintTarget& target) {
    RECT r{0, 0, Width(), Height()};
    DrawBevel(target, r, FBevelOuter, FBevelWidth);
    r = RECT{r.left + FBorderWidth, r.top + FBorderWidth, r.right - FBorderWidth, r.bottom - FBorderWidth};
    DrawBevel(target, r, FBevelInner, FBevelWidth);
  });
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  FBevelInner = bevel;
  w32::Repaint(Impl().Window());
  AlignControls();
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  FBevelOuter = bevel;
  w32::Repaint(Impl().Window());
  AlignControls();
}

void TPanel::SetBevelWidth(int width) {
  FBevelWidth = std::max(width, 1);
  w32::Repaint(Impl().Window());
  AlignControls();
}

void TPanel::SetBorderWidth(int width) {
  FBorderWidth = std::max(width, 0);
  w32::Repaint(Impl().Window());
  AlignControls();
}

// ---- TImage

// What the view paints from: the picture's 32-bit rows, or a converted copy
// made on the first paint after a change.
class TImageRows {
 public:
  void Invalidate() {
    FDirty = true;
    FConverted.reset();
    FBitmap = nullptr;
  }
  TBitmap* Rows(TImage& view) {
    if (!FDirty) return FBitmap;
    FDirty = false;
    TGraphic* graphic = view.Picture().Graphic();
    if (!graphic || graphic->Empty()) return nullptr;
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap || bitmap->BitsPerPixel() != 32) {
      FConverted = Converted(*graphic, ColorToRGB(view.Color()));
      bitmap = FConverted.get();
    }
    FBitmap = bitmap;
    return FBitmap;
  }

 private:
  std::unique_ptr<TBitmap> FConverted;
  TBitmap* FBitmap = nullptr;
  bool FDirty = true;
};

namespace {

std::map<const TImage*, std::unique_ptr<TImageRows>>& ViewRows() {
  static std::map<const TImage*, std::unique_ptr<TImageRows>> rows;
  return rows;
}

}  // namespace

TImage::TImage(TComponent* owner)
    : TControl(owner, std::make_unique<TControlImpl>(*this, w32::TWindowKind::View)),
      FPicture(std::make_unique<TPicture>()) {
  w32::SetGeometry(Impl().Window(), w32::TGeometry{0, 0, 105, 105});
  ViewRows()[this] = std::make_unique<TImageRows>();
  FPicture->OnChange = [this] { PictureChanged(); };
  Impl().SetPainter([this](w32::TPaintTarget& target) {
    TBitmap* bitmap = ViewRows().at(this)->Rows(*this);
    if (!bitmap) return;
    const int width = bitmap->Width(), height = bitmap->Height();
    int left = 0, top = 0, targetWidth = width, targetHeight = height;
    if (FStretch) {
      targetWidth = ClientWidth(), targetHeight = ClientHeight();
    } else if (FCenter) {
      left = (ClientWidth() - width) / 2, top = (ClientHeight() - height) / 2;
    }
    target.Rows(bitmap->ReadOnlyBits(), width, height, left, top, targetWidth, targetHeight);
  });
}

TImage::~TImage() {
  FPicture->OnChange = nullptr;
  ViewRows().erase(this);
}

void TImage::PictureChanged() {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  auto found = ViewRows().find(this);
  if (found != ViewRows().end()) found->second->Invalidate();
  w32::Repaint(Impl().Window());
}

void TImage::SetStretch(bool value) {
  FStretch = value;
  w32::Repaint(Impl().Window());
}

void TImage::SetCenter(bool value) {
  FCenter = value;
  w32::Repaint(Impl().Window());
}

void TImage::SetTransparent(bool value) {
  FTransparent = value;
  w32::Repaint(Impl().Window());
}

// ---- TTimer

class TTimerImpl {
 public:
  ~TTimerImpl() { Stop(); }
  bool Start(unsigned interval, std::function<void()> tick) {
    Stop();
    FTimer = w32::StartTimer(interval, std::move(tick));
    if (!FTimer) return false;
    ++GRunning;
    return true;
  }
  void Stop() {
    if (!FTimer) return;
    w32::StopTimer(FTimer);
    FTimer = 0;
    --GRunning;
  }
  static int Running() { return GRunning; }

 private:
  uintptr_t FTimer = 0;
  static inline int GRunning = 0;
};

int ostrane::controls::RunningTimers() { return TTimerImpl::Running(); }

TTimer::TTimer(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<TTimerImpl>()) {}

TTimer::~TTimer() { FImpl->Stop(); }

void TTimer::UpdateTimer() {
  FImpl->Stop();
  if (Loading() || !FEnabled || FInterval == 0 || !OnTimer) return;
  auto tick = [this] {
    ostrane::controls::Guarded(this, [this] {
      if (OnTimer) OnTimer(this);
    });
  };
  if (!FImpl->Start(std::min<unsigned>(FInterval, INT32_MAX), tick)) {
    // A timer that did not start is not enabled: a later start tries again,
    // and a wait for its tick does not spin forever.
    FEnabled = false;
    throw EOutOfResources(RtlText::SNoTimers);
  }
}
