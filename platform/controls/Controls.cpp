#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/controls/ActnList.h"
#include "platform/controls/Backend.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"

namespace {

TAlign AlignOf(const std::string& name) {
  static const std::pair<const char*, TAlign> names[] = {
      {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
      {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
  };
  for (const auto& [text, align] : names)
    if (name == text) return align;
  throw EReadError(RtlText::SInvalidPropertyValue);
}

TAnchors AnchorsOf(const std::vector<std::string>& names) {
  TAnchors anchors = 0;
  for (const std::string& name : names) {
    if (name == "akLeft")
      anchors |= akLeft;
    else if (name == "akTop")
      anchors |= akTop;
    else if (name == "akRight")
      anchors |= akRight;
    else if (name == "akBottom")
      anchors |= akBottom;
    else
      throw EReadError(RtlText::SInvalidPropertyValue);
  }
  return anchors;
}

}  // namespace


// ---- TControl

void TControl::InsertControl(TControl* control) { FControls.push_back(control); }

void TControl::RemoveControl(TControl* control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

int TControl::ControlCount() const { return static_cast<int>(FControls.size()); }
TControl* TControl::Controls(int index) const { return FControls.at(index); }

void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

RECT TControl::BoundsRect() const { return RECT{Left(), Top(), Left() + Width(), Top() + Height()}; }

int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }
void TControl::SetClientWidth(int width) { SetWidth(width); }
void TControl::SetClientHeight(int height) { SetHeight(height); }
RECT TControl::ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

void TControl::SetCaption(const std::string& caption) { FCaption = caption; }

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent) FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors anchors) {
  FAnchors = anchors;
  UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
  if (!FParent) return;
  RECT client = FParent->ClientRect();
  FAnchorRight = client.right - (Left() + Width());
  FAnchorBottom = client.bottom - (Top() + Height());
}

void TControl::AlignControls() {
  RECT area = ClientRect();
  for (TControl* control : FControls) {
        int width = control->Width(), height = control->Height();
    switch (control->FAlign) {
      case TAlign::alTop:
        ostrane::controls::PlaceControl(*control, area.left, area.top, area.right - area.left, height);
        area.top += height;
        break;
      case TAlign::alBottom:
        ostrane::controls::PlaceControl(*control, area.left, area.bottom - height, area.right - area.left, height);
        area.bottom -= height;
        break;
      case TAlign::alLeft:
        ostrane::controls::PlaceControl(*control, area.left, area.top, width, area.bottom - area.top);
        area.left += width;
        break;
      case TAlign::alRight:
        ostrane::controls::PlaceControl(*control, area.right - width, area.top, width, area.bottom - area.top);
        area.right -= width;
        break;
      default:
        break;
    }
  }
  RECT client = ClientRect();
  for (TControl* control : FControls) {
        if (control->FAlign == TAlign::alClient) {
      ostrane::controls::PlaceControl(*control, area.left, area.top, std::max<int>(area.right - area.left, 0), std::max<int>(area.bottom - area.top, 0));
    } else if (control->FAlign == TAlign::alNone && (control->FAnchors & (akRight | akBottom))) {
      int left = control->Left(), top = control->Top(), width = control->Width(), height = control->Height();
      int right = client.right - control->FAnchorRight;
      int bottom = client.bottom - control->FAnchorBottom;
      if (control->FAnchors & akRight) {
        if (control->FAnchors & akLeft)
          width = std::max(right - left, 0);
        else
          left = right - width;
      }
      if (control->FAnchors & akBottom) {
        if (control->FAnchors & akTop)
          height = std::max(bottom - top, 0);
        else
          top = bottom - height;
      }
      ostrane::controls::PlaceControl(*control, left, top, width, height);
    }
  }
}

void TControl::ChangeScale(int m, int d) {
  ostrane::controls::PlaceControl(*this, MulDiv(Left(), m, d), MulDiv(Top(), m, d), MulDiv(TControl::Width(), m, d),
               MulDiv(TControl::Height(), m, d));
  ScaleControls(m, d);
}

void TControl::ScaleControls(int m, int d) {
  for (TControl* control : FControls) control->ChangeScale(m, d);
  // The anchored distances as they are at the new scale.
  for (TControl* control : FControls) control->UpdateAnchorRules();
  AlignControls();
}

void TControl::SetTabOrder(int tabOrder) {
  FTabOrder = tabOrder;
  if (FParent && !Loading()) FParent->ApplyTabOrder();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FPopupMenu = menu;
  if (menu) FreeNotification(menu);
}

void TControl::SetAction(TBasicAction* action) {
  if (action == FAction) return;
  TBasicAction::Relink(*this, FAction, action);
  if (action) ActionChange(*action);
}

void TControl::ActionChange(TBasicAction& action) {
  if (auto* a = dynamic_cast<TAction*>(&action)) {
    SetEnabled(a->Enabled());
    SetCaption(a->Caption());
  }
}

void TControl::Click() {
  if (FAction)
    FAction->Execute();
  else if (OnClick)
    OnClick(this);
}

bool TControl::ExecuteAction(TBasicAction& action) {
  if (!action.HandlesTarget(this)) return false;
  action.ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction& action) {
  if (!action.HandlesTarget(this)) return false;
  action.UpdateTarget(this);
  return true;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == FAction) FAction = nullptr;
  if (component == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetParentComponent(TComponent* parent) {
  if (auto* control = dynamic_cast<TControl*>(parent)) SetParent(control);
}

std::vector<TControl*> TControl::TabStops() const {
  std::vector<TControl*> stops;
  for (TControl* control : FControls)
    if (control->FTabStop) stops.push_back(control);
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TControl* a, const TControl* b) { return a->FTabOrder < b->FTabOrder; });
  return stops;
}

void TControl::Loaded() {
  UpdateAnchorRules();
  ApplyTabOrder();
  AlignControls();
}

bool TControl::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Left")
    SetLeft(value.AsInt());
  else if (name == "Top")
    SetTop(value.AsInt());
  else if (name == "Width")
    SetWidth(value.AsInt());
  else if (name == "Height")
    SetHeight(value.AsInt());
  else if (name == "ClientWidth")
    SetClientWidth(value.AsInt());
  else if (name == "ClientHeight")
    SetClientHeight(value.AsInt());
  else if (name == "Caption")
    SetCaption(value.AsString());
  else if (name == "Visible")
    SetVisible(value.AsBoolean());
  else if (name == "Enabled")
    SetEnabled(value.AsBoolean());
  else if (name == "Align")
    SetAlign(AlignOf(value.AsIdentifier()));
  else if (name == "Anchors")
    SetAnchors(AnchorsOf(value.AsSet()));
  else if (name == "TabOrder")
    SetTabOrder(value.AsInt());
  else if (name == "TabStop")
    SetTabStop(value.AsBoolean());
  else if (name == "Color")
    SetColor(IdentToColor(value));
  else if (name == "PopupMenu")
    reader.Reference(value, [this](TComponent* c) { SetPopupMenu(&ClassCast<TPopupMenu>(c)); });
  else if (name == "Action")
    reader.Reference(value, [this](TComponent* c) { SetAction(&ClassCast<TBasicAction>(c)); });
  else if (name == "OnClick")
    OnClick = reader.Method<TNotifyEvent>(value);
  else if (name == "OnMouseDown")
    OnMouseDown = reader.Method<TMouseEvent>(value);
  else if (name == "OnMouseUp")
    OnMouseUp = reader.Method<TMouseEvent>(value);
  else if (name == "OnKeyPress")
    OnKeyPress = reader.Method<TKeyPressEvent>(value);
  else
    return TComponent::ReadProperty(name, value, reader);
  return true;
}

TForm* GetParentForm(const TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return control ? const_cast<TForm*>(dynamic_cast<const TForm*>(control)) : nullptr;
}
