#pragma once
// Private to the platform: how the components reach their Qt widgets, and
// the one barrier every call from Qt into component code passes.

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/controls/Backend.h"
#include "platform/controls/Controls.h"

class TControlImpl {
 public:
  // Takes the widget; it is deleted with the control.
  TControlImpl(TControl& control, QWidget* widget);
  ~TControlImpl();
  QWidget* Widget() const { return FWidget; }
  TControl& Control() const { return FControl; }
  // The control a widget (or one of its ancestors) belongs to, or none.
  static TControl* ControlOf(const QWidget* widget);

  // Widget events, passed to the control through the barrier.
  void MousePress(QMouseEvent& event);
  void MouseRelease(QMouseEvent& event);
  void ContextMenu(QContextMenuEvent& event);
  void Resized();
  bool KeyPress(QKeyEvent& event);
  // The impl of exactly this widget, or none.
  static TControlImpl* Of(const QWidget* widget);

 private:
  TControl& FControl;
  QPointer<QWidget> FWidget;
};

namespace ostrane::controls {
// How many of the program's timers are running.
int RunningTimers();
// The widget a dialog should be modal to: the active form's, else the
// main form's, else none.
QWidget* DialogParent();
// The shift state of a mouse or key event.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// The Qt cursor of a platform cursor value.
QCursor CursorOf(TCursor cursor);
// The stored shortcut of a key press (0 when the key has no virtual-key code).
uint16_t ShortCutOf(int qtKey, Qt::KeyboardModifiers modifiers);
// Ends the mouse capture any control holds. A modal window calls it first:
// while a control keeps the pointer, clicks never reach the modal window.
void ReleaseMouseCapture();
}  // namespace ostrane::controls

// A Qt widget class whose events reach its control.
template <class Base>
class TBridge : public Base {
 public:
  using Base::Base;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    Base::mousePressEvent(event);
    if (TControlImpl* impl = TControlImpl::Of(this)) impl->MousePress(*event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The capture ends before the click is delivered, so a dialog opened by
    // the click takes the mouse.
    if (event->buttons() == Qt::NoButton) ostrane::controls::ReleaseMouseCapture();
    Base::mouseReleaseEvent(event);
    if (TControlImpl* impl = TControlImpl::Of(this)) impl->MouseRelease(*event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (TControlImpl* impl = TControlImpl::Of(this)) impl->ContextMenu(*event);
  }
  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    if (TControlImpl* impl = TControlImpl::Of(this)) impl->Resized();
  }
  void keyPressEvent(QKeyEvent* event) override {
    TControlImpl* impl = TControlImpl::Of(this);
    if (impl && impl->KeyPress(*event)) return;
    Base::keyPressEvent(event);
  }
};
