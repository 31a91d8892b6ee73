// Panels, image views and timers on native windows: the panel and the view
// paint into the window's off-screen bitmap, timers are thread timers.

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "platform/base/Exceptions.h"
#include "platform/controls/ActnList.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/ViewRows.h"
#include "platform/controls/win32/Win32Bridge.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace w32 = ostrane::win32;

namespace {

void DrawBevel(w32::TPaintTarget& target, RECT& r, TPanelBevel bevel, int width) {
  if (bevel == TPanelBevel::bvNone) return;
  COLORREF light = DesktopColor(clBtnHighlight), dark = DesktopColor(clBtnShadow);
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
// made on the first paint after a change; and a drag that pans the image.
class TImageRows {
 public:
  void Invalidate() {
    FDirty = true;
    FRows.Reset();
    FBitmap = nullptr;
  }
  TBitmap* Rows(TImage& view) {
    if (!FDirty) return FBitmap;
    FDirty = false;
    FBitmap = FRows.Of(view.Picture().Graphic(), DesktopColor(view.Color()));
    return FBitmap;
  }

  bool SpaceHeld = false;
  bool Panning = false;
  int PanX = 0, PanY = 0;

 private:
  TViewRows FRows;
  TBitmap* FBitmap = nullptr;
  bool FDirty = true;
};

namespace {

std::map<const TImage*, std::unique_ptr<TImageRows>>& ViewRows() {
  static std::map<const TImage*, std::unique_ptr<TImageRows>> rows;
  return rows;
}

TViewportKey ViewportKeyOf(unsigned vk, bool ctrl) {
  static const std::pair<unsigned, TViewportKey::TKind> keys[] = {
      {VK_LEFT, TViewportKey::Left},   {VK_RIGHT, TViewportKey::Right},    {VK_UP, TViewportKey::Up},
      {VK_DOWN, TViewportKey::Down},   {VK_PRIOR, TViewportKey::PageUp},   {VK_NEXT, TViewportKey::PageDown},
      {VK_HOME, TViewportKey::Home},   {VK_END, TViewportKey::End},
  };
  TViewportKey key;
  key.Ctrl = ctrl;
  for (const auto& [code, kind] : keys)
    if (code == vk) key.Kind = kind;
  return key;
}

// The image pixels under the page and where they go: whole pixels, so a
// part of the first and last may lie outside the page.
void PaintViewport(w32::TPaintTarget& target, const TBitmap& bitmap, const TImageViewport& viewport) {
  const double zoom = viewport.Zoom();
  const int width = bitmap.Width(), height = bitmap.Height();
  const int left = std::clamp(static_cast<int>(viewport.ScrollX() / zoom), 0, width);
  const int top = std::clamp(static_cast<int>(viewport.ScrollY() / zoom), 0, height);
  const int right = std::clamp(static_cast<int>(std::ceil((viewport.ScrollX() + viewport.PageWidth()) / zoom)), left, width);
  const int bottom = std::clamp(static_cast<int>(std::ceil((viewport.ScrollY() + viewport.PageHeight()) / zoom)), top, height);
  if (right == left || bottom == top) return;
  const int x0 = static_cast<int>(std::lround(left * zoom)) - viewport.ScrollX();
  const int y0 = static_cast<int>(std::lround(top * zoom)) - viewport.ScrollY();
  const int x1 = static_cast<int>(std::lround(right * zoom)) - viewport.ScrollX();
  const int y1 = static_cast<int>(std::lround(bottom * zoom)) - viewport.ScrollY();
  target.RowsPart(bitmap.ReadOnlyBits(), width, height, w32::TGeometry{left, top, right - left, bottom - top},
                  w32::TGeometry{x0, y0, x1 - x0, y1 - y0}, viewport.Shrinks());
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
    if (Scrolls()) return PaintViewport(target, *bitmap, FViewport);
    const int width = bitmap->Width(), height = bitmap->Height();
    int left = 0, top = 0, targetWidth = width, targetHeight = height;
    if (FStretch) {
      targetWidth = ClientWidth(), targetHeight = ClientHeight();
    } else if (FCenter) {
      left = (ClientWidth() - width) / 2, top = (ClientHeight() - height) / 2;
    }
    target.Rows(bitmap->ReadOnlyBits(), width, height, left, top, targetWidth, targetHeight);
  });
  // The whole window: the bars the viewport asks for take their room in it.
  Impl().OnResized = [this] {
    FViewport.SetViewSize(Width(), Height(), w32::ScrollBarThickness());
    ViewChanged(false);
  };
  Impl().OnScrolled = [this](bool horizontal, int position) {
    if (horizontal)
      FViewport.ScrollTo(position, FViewport.ScrollY());
    else
      FViewport.ScrollTo(FViewport.ScrollX(), position);
    ViewChanged(false);
  };
  Impl().OnWheel = [this](double steps, bool horizontal, const w32::TMouseState& state, int x, int y) {
    if (!Scrolls()) return;
    if (state.Ctrl) {
      if (steps > 0) FViewport.ZoomIn(x, y);
      if (steps < 0) FViewport.ZoomOut(x, y);
      return ViewChanged(true);
    }
    FViewport.Wheel(steps, horizontal || state.Shift);
    ViewChanged(false);
  };
  Impl().OnKeyDown = [this](unsigned vk, const w32::TMouseState& state) {
    if (!Scrolls()) return false;
    if (vk == VK_SPACE) return ViewRows().at(this)->SpaceHeld = true;
    if (vk == 'F' && !state.Ctrl && !state.Shift) return Fit(), true;
    if (!FViewport.Key(ViewportKeyOf(vk, state.Ctrl))) return false;
    ViewChanged(false);
    return true;
  };
  Impl().OnKeyUp = [this](unsigned vk) {
    if (vk == VK_SPACE) ViewRows().at(this)->SpaceHeld = false;
  };
  // The middle button, or the left one while Space is held, drags the image.
  Impl().OnMousePress = [this](int button, const w32::TMouseState&, int x, int y) {
    TImageRows& rows = *ViewRows().at(this);
    if (!Scrolls() || !(button == 2 || (button == 0 && rows.SpaceHeld))) return;
    rows.Panning = true, rows.PanX = x, rows.PanY = y;
    if (button == 2) SetMouseCapture(true);
  };
  Impl().OnMouseMove = [this](const w32::TMouseState& state, int x, int y) {
    TImageRows& rows = *ViewRows().at(this);
    if (!rows.Panning) return;
    if (!state.Middle && !state.Left) {
      rows.Panning = false;
      return;
    }
    FViewport.ScrollBy(rows.PanX - x, rows.PanY - y);
    rows.PanX = x, rows.PanY = y;
    ViewChanged(false);
  };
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
  FViewport.SetImageSize(FPicture->Width(), FPicture->Height());
  ViewChanged(true);
}

void TImage::ShowViewport() {
  const bool scrolls = Scrolls();
  w32::TScrollBarState horizontal{scrolls && FViewport.HorizontalBar(), FViewport.MaxScrollX(),
                                  FViewport.PageWidth(), FViewport.ScrollX(), FViewport.LineStep()};
  w32::TScrollBarState vertical{scrolls && FViewport.VerticalBar(), FViewport.MaxScrollY(), FViewport.PageHeight(),
                                FViewport.ScrollY(), FViewport.LineStep()};
  w32::SetScrollBars(Impl().Window(), horizontal, vertical);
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
