// Push buttons and labels on BUTTON and STATIC windows.

#include "platform/controls/StdCtrls.h"
#include "platform/controls/win32/Win32Bridge.h"

namespace w32 = ostrane::win32;

// ---- TButton

TButton::TButton(TComponent* owner)
    : TControl(owner, std::make_unique<TControlImpl>(*this, w32::TWindowKind::Button)) {
  w32::SetGeometry(Impl().Window(), w32::TGeometry{0, 0, 75, 25});
  SetTabStop(true);
  Impl().OnClicked = [this] { Click(); };
}

void TButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  w32::SetText(Impl().Window(), caption);
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<TControlImpl>(*this, w32::TWindowKind::Label)) {
  w32::SetLabelWrap(Impl().Window(), false);
  w32::SetGeometry(Impl().Window(), w32::TGeometry{0, 0, 65, 13});
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  w32::SetText(Impl().Window(), caption);
  AdjustSize();
}

void TLabel::SetWordWrap(bool value) {
  FWordWrap = value;
  w32::SetLabelWrap(Impl().Window(), value);
  AdjustSize();
}

void TLabel::SetTransparent(bool value) {
  FTransparent = value;
  w32::Repaint(Impl().Window());
}

void TLabel::SetColor(TColor color) { TControl::SetColor(color); }

void TLabel::AdjustSize() {
  if (!FAutoSize || Loading()) return;
  const w32::TGeometry text = w32::TextSize(Impl().Window(), Caption(), FWordWrap ? Width() : 0);
  w32::SetGeometry(Impl().Window(), w32::TGeometry{Left(), Top(), FWordWrap ? Width() : text.Width, text.Height});
}
