#pragma once
// The visual control: a window (Qt widget) with a position in its parent's
// client area, visibility, enabled state, mouse and key notifications,
// alignment and anchors, tab order and the containing form.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/Classes.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Colors.h"

class TControl;
class TForm;
class TPopupMenu;
class TControlImpl;
class TBasicAction;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of TShiftFlag values.
using TShiftState = uint16_t;
enum TShiftFlag : TShiftState {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40,
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A set of TAnchorKind values.
using TAnchors = uint8_t;
enum TAnchorKind : TAnchors { akLeft = 0x01, akTop = 0x02, akRight = 0x04, akBottom = 0x08 };

// The platform's cursor values.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

class TControl : public TComponent {
  OSTRANE_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The control whose client area holds this one; none for a form.
  TControl* Parent() const { return FParent; }
  virtual void SetParent(TControl* parent);
  int ControlCount() const;
  TControl* Controls(int index) const;

  // Position in the parent's client coordinates (a form: on the screen) and
  // outer size.
  int Left() const;
  int Top() const;
  virtual int Width() const;
  virtual int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  virtual void SetWidth(int width);
  virtual void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const;
  // The client area (inside borders and bevels).
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;
  virtual void SetClientWidth(int width);
  virtual void SetClientHeight(int height);
  virtual RECT ClientRect() const;
  POINT ClientToScreen(POINT point) const;
  POINT ScreenToClient(POINT point) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Shown and every parent shown.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool enabled);

  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& caption);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor color);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors anchors);

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int tabOrder);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool tabStop);
  bool Focused() const;
  bool CanFocus() const;
  void SetFocus();

  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);

  // The window of the control on the desktop (X11: the window id; asking
  // for it gives the control a native window).
  HWND Handle() const;
  bool HandleAllocated() const;

  // While set, every mouse event goes to this control, wherever the
  // pointer is; a press sets it, the release of the last button clears it.
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  // The action whose execution and enabled state this control takes.
  TBasicAction* Action() const { return FAction; }
  virtual void SetAction(TBasicAction* action);
  // Called by the linked action when its state changed.
  virtual void ActionChange(TBasicAction& action);

  virtual void Click();
  // Offers the action to this control as a target.
  virtual bool ExecuteAction(TBasicAction& action);
  virtual bool UpdateAction(TBasicAction& action);

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TKeyPressEvent OnKeyPress;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;
  void SetParentComponent(TComponent* parent) override;
  void Loaded() override;

  // Platform side; not for use above the platform.
  TControlImpl& Impl() const { return *FImpl; }

 protected:
  // Descendants of the platform give their own kind of window.
  TControl(TComponent* owner, std::unique_ptr<TControlImpl> impl);

  // The mouse notifications, in this control's client coordinates; the
  // base raises OnMouseDown / OnMouseUp.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // A typed character; the base raises OnKeyPress.
  virtual void KeyPress(char& key);
  // Lays out the aligned and anchored children after a size change.
  virtual void AlignControls();
  // Scales position, size and children by m / d, as a form description
  // stored at another screen resolution is scaled.
  virtual void ChangeScale(int m, int d);
  void ScaleControls(int m, int d);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TControlImpl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void UpdateAnchorRules();
  // The child controls that are tab stops, in their tab order.
  std::vector<TControl*> TabStops() const;
  // Gives the toolkit the tab stops' order (each backend).
  void ApplyTabOrder();

  std::unique_ptr<TControlImpl> FImpl;
  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FCaption;
  TColor FColor = clBtnFace;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors = akLeft | akTop;
  // Distances kept by right and bottom anchors, taken when the parent's
  // size or the control's bounds were last set.
  int FAnchorRight = 0;
  int FAnchorBottom = 0;
  int FTabOrder = -1;
  bool FTabStop = false;
  TPopupMenu* FPopupMenu = nullptr;
  TBasicAction* FAction = nullptr;
};

// The form that contains the control (the control itself when it is a
// form), or none.
TForm* GetParentForm(const TControl* control);
