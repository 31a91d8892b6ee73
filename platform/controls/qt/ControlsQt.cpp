// The controls on Qt widgets: each control's widget, its geometry and
// state, mouse and key events through the barrier, focus and capture.

#include <QApplication>
#include <QPalette>
#include <unordered_map>

#include "platform/controls/Controls.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/desktop/PickOutline.h"

namespace {

std::unordered_map<const QWidget*, TControlImpl*>& WidgetControls() {
  static std::unordered_map<const QWidget*, TControlImpl*> controls;
  return controls;
}

}  // namespace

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

void ostrane::controls::ReleaseMouseCapture() {
  EndPickOutline();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

TControl::TControl(TComponent* owner) : TControl(owner, nullptr) {}

TControl::TControl(TComponent* owner, std::unique_ptr<TControlImpl> impl) : TComponent(owner), FImpl(std::move(impl)) {
  if (!FImpl) FImpl = std::make_unique<TControlImpl>(*this, new TBridge<QWidget>());
  FImpl->Widget()->hide();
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

int TControl::Left() const { return FImpl->Widget()->x(); }

int TControl::Top() const { return FImpl->Widget()->y(); }

int TControl::Width() const { return FImpl->Widget()->width(); }

int TControl::Height() const { return FImpl->Widget()->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  FImpl->Widget()->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  UpdateAnchorRules();
  if (FParent && FAlign != TAlign::alNone) FParent->AlignControls();
}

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

void TControl::SetColor(TColor color) {
  FColor = color;
  QWidget* widget = FImpl->Widget();
  QPalette palette = widget->palette();
  COLORREF rgb = DesktopColor(color);
  palette.setColor(QPalette::Window, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  widget->setPalette(palette);
}

void TControl::SetTabStop(bool tabStop) {
  FTabStop = tabStop;
  FImpl->Widget()->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::ApplyTabOrder() {
  const std::vector<TControl*> stops = TabStops();
  for (size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(stops[i - 1]->FImpl->Widget(), stops[i]->FImpl->Widget());
}

bool TControl::Focused() const { return FImpl->Widget()->hasFocus(); }

bool TControl::CanFocus() const {
  QWidget* widget = FImpl->Widget();
  return widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void TControl::SetFocus() { FImpl->Widget()->setFocus(Qt::OtherFocusReason); }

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

void ostrane::controls::PlaceControl(TControl& control, int left, int top, int width, int height) {
  control.Impl().Widget()->setGeometry(left, top, width, height);
}

TControl::~TControl() {
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  if (FAction) FAction->UnregisterClient(this);
}
