#include "platform/controls/Controls.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <unordered_map>

#include "platform/controls/ActnList.h"
#include "platform/desktop/PickOutline.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/QtBridge.h"

namespace {

std::unordered_map<const QWidget*, TControlImpl*>& WidgetControls() {
  static std::unordered_map<const QWidget*, TControlImpl*> controls;
  return controls;
}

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

// ---- TControlImpl

TControlImpl::TControlImpl(TControl& control, QWidget* widget) : FControl(control), FWidget(widget) {
  WidgetControls()[widget] = this;
}

TControlImpl::~TControlImpl() {
  WidgetControls().erase(FWidget.data());
  delete FWidget.data();
}

TControlImpl* TControlImpl::Of(const QWidget* widget) {
  auto found = WidgetControls().find(widget);
  return found == WidgetControls().end() ? nullptr : found->second;
}

TControl* TControlImpl::ControlOf(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (TControlImpl* impl = Of(widget)) return &impl->FControl;
  return nullptr;
}

namespace {

bool MouseButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
  switch (qtButton) {
    case Qt::LeftButton:
      button = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      button = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

}  // namespace

void TControlImpl::MousePress(QMouseEvent& event) {
  TMouseButton button;
  if (!MouseButtonOf(event.button(), button)) return;
  TShiftState shift = ostrane::controls::ShiftOf(event.modifiers(), event.buttons());
  if (event.type() == QEvent::MouseButtonDblClick) shift |= ssDouble;
  QPoint at = event.position().toPoint();
  ostrane::controls::Guarded(&FControl, [&] {
    // The left button captures the mouse until released. Not the right one:
    // its press may open a pop-up menu, which takes the release, and a
    // capture left behind would keep every later click.
    if (button == TMouseButton::mbLeft && !FControl.MouseCapture()) FControl.SetMouseCapture(true);
    FControl.MouseDown(button, shift, at.x(), at.y());
  });
}

void TControlImpl::MouseRelease(QMouseEvent& event) {
  TMouseButton button;
  if (!MouseButtonOf(event.button(), button)) return;
  TShiftState shift = ostrane::controls::ShiftOf(event.modifiers(), event.buttons());
  QPoint at = event.position().toPoint();
  ostrane::controls::Guarded(&FControl, [&] {
    if (event.buttons() == Qt::NoButton) FControl.SetMouseCapture(false);
    FControl.MouseUp(button, shift, at.x(), at.y());
  });
}

void TControlImpl::ContextMenu(QContextMenuEvent& event) {
  TPopupMenu* menu = FControl.PopupMenu();
  if (!menu) {
    event.ignore();
    return;
  }
  QPoint at = event.globalPos();
  ostrane::controls::Guarded(&FControl, [&] {
    menu->SetPopupComponent(&FControl);
    menu->Popup(at.x(), at.y());
  });
}

void TControlImpl::Resized() {
  ostrane::controls::Guarded(&FControl, [&] { FControl.AlignControls(); });
}

bool TControlImpl::KeyPress(QKeyEvent& event) {
  // A typed character reaches the handler as one narrow character, as the
  // classic key-press event gives it: Latin-1 where it fits, else '?'.
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const char16_t code = text[0].unicode();
  char key = code < 0x100 ? static_cast<char>(code) : '?';
  ostrane::controls::Guarded(&FControl, [&] { FControl.KeyPress(key); });
  return key == 0;
}

void ostrane::controls::ReleaseMouseCapture() {
  EndPickOutline();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

// ---- TControl

TControl::TControl(TComponent* owner) : TControl(owner, nullptr) {}

TControl::TControl(TComponent* owner, std::unique_ptr<TControlImpl> impl) : TComponent(owner), FImpl(std::move(impl)) {
  if (!FImpl) FImpl = std::make_unique<TControlImpl>(*this, new TBridge<QWidget>());
  FImpl->Widget()->hide();
}

TControl::~TControl() {
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  if (FAction) FAction->UnregisterClient(this);
}

void TControl::InsertControl(TControl* control) { FControls.push_back(control); }

void TControl::RemoveControl(TControl* control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

void TControl::SetParent(TControl* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  FParent = parent;
  QWidget* widget = FImpl->Widget();
  QRect bounds = widget->geometry();
  if (parent) {
    parent->InsertControl(this);
    widget->setParent(parent->FImpl->Widget());
    widget->setGeometry(bounds);
    widget->setVisible(FVisible);
    UpdateAnchorRules();
    parent->AlignControls();
  } else {
    widget->hide();
    widget->setParent(nullptr);
  }
}

int TControl::ControlCount() const { return static_cast<int>(FControls.size()); }
TControl* TControl::Controls(int index) const { return FControls.at(index); }

int TControl::Left() const { return FImpl->Widget()->x(); }
int TControl::Top() const { return FImpl->Widget()->y(); }
int TControl::Width() const { return FImpl->Widget()->width(); }
int TControl::Height() const { return FImpl->Widget()->height(); }
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  FImpl->Widget()->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  UpdateAnchorRules();
  if (FParent && FAlign != TAlign::alNone) FParent->AlignControls();
}

RECT TControl::BoundsRect() const { return RECT{Left(), Top(), Left() + Width(), Top() + Height()}; }

int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }
void TControl::SetClientWidth(int width) { SetWidth(width); }
void TControl::SetClientHeight(int height) { SetHeight(height); }
RECT TControl::ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

POINT TControl::ClientToScreen(POINT point) const {
  QPoint global = FImpl->Widget()->mapToGlobal(QPoint(point.x, point.y));
  return POINT{global.x(), global.y()};
}

POINT TControl::ScreenToClient(POINT point) const {
  QPoint local = FImpl->Widget()->mapFromGlobal(QPoint(point.x, point.y));
  return POINT{local.x(), local.y()};
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FParent) FImpl->Widget()->setVisible(visible);
}

bool TControl::Showing() const { return FImpl->Widget()->isVisible(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  FImpl->Widget()->setEnabled(enabled);
}

void TControl::SetCaption(const std::string& caption) { FCaption = caption; }

void TControl::SetColor(TColor color) {
  FColor = color;
  QWidget* widget = FImpl->Widget();
  QPalette palette = widget->palette();
  COLORREF rgb = ColorToRGB(color);
  palette.setColor(QPalette::Window, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  widget->setPalette(palette);
}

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
    QWidget* widget = control->FImpl->Widget();
    int width = control->Width(), height = control->Height();
    switch (control->FAlign) {
      case TAlign::alTop:
        widget->setGeometry(area.left, area.top, area.right - area.left, height);
        area.top += height;
        break;
      case TAlign::alBottom:
        widget->setGeometry(area.left, area.bottom - height, area.right - area.left, height);
        area.bottom -= height;
        break;
      case TAlign::alLeft:
        widget->setGeometry(area.left, area.top, width, area.bottom - area.top);
        area.left += width;
        break;
      case TAlign::alRight:
        widget->setGeometry(area.right - width, area.top, width, area.bottom - area.top);
        area.right -= width;
        break;
      default:
        break;
    }
  }
  RECT client = ClientRect();
  for (TControl* control : FControls) {
    QWidget* widget = control->FImpl->Widget();
    if (control->FAlign == TAlign::alClient) {
      widget->setGeometry(area.left, area.top, std::max<int>(area.right - area.left, 0),
                          std::max<int>(area.bottom - area.top, 0));
    } else if (control->FAlign == TAlign::alNone && (control->FAnchors & (akRight | akBottom))) {
      QRect r = widget->geometry();
      int right = client.right - control->FAnchorRight;
      int bottom = client.bottom - control->FAnchorBottom;
      if (control->FAnchors & akRight) {
        if (control->FAnchors & akLeft)
          r.setWidth(std::max(right - r.left(), 0));
        else
          r.moveLeft(right - r.width());
      }
      if (control->FAnchors & akBottom) {
        if (control->FAnchors & akTop)
          r.setHeight(std::max(bottom - r.top(), 0));
        else
          r.moveTop(bottom - r.height());
      }
      widget->setGeometry(r);
    }
  }
}

void TControl::ChangeScale(int m, int d) {
  QWidget* widget = FImpl->Widget();
  widget->setGeometry(MulDiv(widget->x(), m, d), MulDiv(widget->y(), m, d), MulDiv(widget->width(), m, d),
                      MulDiv(widget->height(), m, d));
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

void TControl::SetTabStop(bool tabStop) {
  FTabStop = tabStop;
  FImpl->Widget()->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (TControl* control : FControls)
    if (control->FTabStop) stops.push_back(control);
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TControl* a, const TControl* b) { return a->FTabOrder < b->FTabOrder; });
  for (size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(stops[i - 1]->FImpl->Widget(), stops[i]->FImpl->Widget());
}

bool TControl::Focused() const { return FImpl->Widget()->hasFocus(); }

bool TControl::CanFocus() const {
  QWidget* widget = FImpl->Widget();
  return widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void TControl::SetFocus() { FImpl->Widget()->setFocus(Qt::OtherFocusReason); }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FPopupMenu = menu;
  if (menu) FreeNotification(menu);
}

HWND TControl::Handle() const { return HWND(static_cast<uint64_t>(FImpl->Widget()->winId())); }

bool TControl::HandleAllocated() const { return FImpl->Widget()->internalWinId() != 0; }

bool TControl::MouseCapture() const { return QWidget::mouseGrabber() == FImpl->Widget(); }

void TControl::SetMouseCapture(bool capture) {
  QWidget* widget = FImpl->Widget();
  if (capture) {
    if (!widget->isVisible()) return;
    TCursor cursor = Screen ? Screen->Cursor() : crDefault;
    if (cursor != crDefault)
      widget->grabMouse(ostrane::controls::CursorOf(cursor));
    else
      widget->grabMouse();
    if (cursor == crHandPoint) BeginPickOutline();
  } else if (QWidget::mouseGrabber() == widget) {
    EndPickOutline();
    widget->releaseMouse();
  }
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
