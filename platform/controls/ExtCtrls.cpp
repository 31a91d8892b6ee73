#include "platform/controls/ExtCtrls.h"

#include "platform/base/Exceptions.h"
#include "platform/controls/FormReader.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace {

TPanelBevel BevelOf(const std::string& name) {
  if (name == "bvNone") return TPanelBevel::bvNone;
  if (name == "bvLowered") return TPanelBevel::bvLowered;
  if (name == "bvRaised") return TPanelBevel::bvRaised;
  if (name == "bvSpace") return TPanelBevel::bvSpace;
  throw EReadError(RtlText::SInvalidPropertyValue);
}

}  // namespace

// ---- TPanel

void TPanel::SetParentColor(bool value) {
  FParentColor = value;
  if (value && Parent()) TControl::SetColor(Parent()->Color());
}

void TPanel::SetColor(TColor color) {
  FParentColor = false;
  TControl::SetColor(color);
}

RECT TPanel::ClientRect() const {
  int inset = FBorderWidth;
  if (FBevelOuter != TPanelBevel::bvNone) inset += FBevelWidth;
  if (FBevelInner != TPanelBevel::bvNone) inset += FBevelWidth;
  return RECT{inset, inset, std::max(Width() - inset, inset), std::max(Height() - inset, inset)};
}

bool TPanel::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "BevelInner")
    SetBevelInner(BevelOf(value.AsIdentifier()));
  else if (name == "BevelOuter")
    SetBevelOuter(BevelOf(value.AsIdentifier()));
  else if (name == "BevelWidth")
    SetBevelWidth(value.AsInt());
  else if (name == "BorderWidth")
    SetBorderWidth(value.AsInt());
  else if (name == "ParentColor")
    SetParentColor(value.AsBoolean());
  else
    return TControl::ReadProperty(name, value, reader);
  return true;
}

// ---- TImage

void TImage::ZoomIn() {
  FViewport.ZoomInAtCentre();
  ViewChanged(true);
}

void TImage::ZoomOut() {
  FViewport.ZoomOutAtCentre();
  ViewChanged(true);
}

void TImage::ActualSize() {
  FViewport.ActualSize();
  ViewChanged(true);
}

void TImage::Fit() {
  FViewport.Fit();
  ViewChanged(true);
}

void TImage::ViewChanged(bool zoomChanged) {
  ShowViewport();
  if (zoomChanged && OnViewChange) OnViewChange(this);
}

void TImage::SetStretch(bool value) {
  FStretch = value;
  ShowViewport();
}

void TImage::SetCenter(bool value) {
  FCenter = value;
  ShowViewport();
}

void TImage::SetAutoSize(bool value) {
  FAutoSize = value;
  PictureChanged();
}

bool TImage::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Stretch")
    SetStretch(value.AsBoolean());
  else if (name == "Center")
    SetCenter(value.AsBoolean());
  else if (name == "AutoSize")
    SetAutoSize(value.AsBoolean());
  else if (name == "Transparent")
    SetTransparent(value.AsBoolean());
  else
    return TControl::ReadProperty(name, value, reader);
  return true;
}

// ---- TTimer


void TTimer::SetInterval(unsigned interval) {
  if (interval == FInterval) return;
  FInterval = interval;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::Loaded() { UpdateTimer(); }

bool TTimer::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Interval") {
    int64_t interval = value.AsInteger();
    if (interval < 0 || interval > UINT32_MAX) throw EReadError(RtlText::SInvalidPropertyValue);
    SetInterval(static_cast<unsigned>(interval));
  } else if (name == "Enabled")
    SetEnabled(value.AsBoolean());
  else if (name == "OnTimer")
    OnTimer = reader.Method<TNotifyEvent>(value);
  else
    return TComponent::ReadProperty(name, value, reader);
  return true;
}
