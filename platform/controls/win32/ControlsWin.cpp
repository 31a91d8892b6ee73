// The controls on native windows: each control's window, its geometry and
// state, mouse and key events through the barrier, focus and capture.

#include <algorithm>

#include "platform/controls/Controls.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/win32/Win32Bridge.h"
#include "platform/desktop/PickOutline.h"

namespace w32 = ostrane::win32;

namespace {

TShiftState ShiftOf(const w32::TMouseState& state) {
  TShiftState shift = 0;
  if (state.Shift) shift |= ssShift;
  if (state.Ctrl) shift |= ssCtrl;
  if (state.Alt) shift |= ssAlt;
  if (state.Left) shift |= ssLeft;
  if (state.Right) shift |= ssRight;
  if (state.Middle) shift |= ssMiddle;
  if (state.Double) shift |= ssDouble;
  return shift;
}

TMouseButton ButtonOf(int button) {
  return button == 1 ? TMouseButton::mbRight : button == 2 ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
}

}  // namespace

// ---- TControlImpl

TControlImpl::TControlImpl(TControl& control, w32::TWindowKind kind) : FControl(control) {
  FWindow = w32::CreateNativeWindow(kind, *this);
  if (!FWindow) throw EOutOfResources(RtlText::SOutOfResources);
}

TControlImpl::~TControlImpl() { w32::DestroyNativeWindow(FWindow); }

TControl* TControlImpl::ControlOf(w32::TWindow window) {
  auto* impl = dynamic_cast<TControlImpl*>(w32::OwnSinkAt(window));
  return impl ? &impl->FControl : nullptr;
}

void TControlImpl::MouseDown(int button, const w32::TMouseState& state, int x, int y) {
  ostrane::controls::Guarded(&FControl, [&] {
    // The left button captures the mouse until released. Not the right one:
    // its press may open a pop-up menu, which takes the release.
    if (button == 0 && !FControl.MouseCapture()) FControl.SetMouseCapture(true);
    if (OnMousePress) OnMousePress(button, state, x, y);
    FControl.MouseDown(ButtonOf(button), ShiftOf(state), x, y);
  });
}

void TControlImpl::MouseUp(int button, const w32::TMouseState& state, int x, int y) {
  ostrane::controls::Guarded(&FControl, [&] {
    if (!state.Left && !state.Right && !state.Middle) FControl.SetMouseCapture(false);
    FControl.MouseUp(ButtonOf(button), ShiftOf(state), x, y);
  });
}

bool TControlImpl::ContextMenu(int x, int y) {
  TPopupMenu* menu = FControl.PopupMenu();
  if (!menu) return false;
  if (x == -1 && y == -1) {
    // From the keyboard: at the control's top-left corner.
    POINT corner = FControl.ClientToScreen(POINT{0, 0});
    x = corner.x, y = corner.y;
  }
  ostrane::controls::Guarded(&FControl, [&] {
    menu->SetPopupComponent(&FControl);
    menu->Popup(x, y);
  });
  return true;
}

void TControlImpl::Resized() {
  ostrane::controls::Guarded(&FControl, [&] {
    FControl.AlignControls();
    if (OnResized) OnResized();
  });
}

bool TControlImpl::CharTyped(char16_t ch) {
  // One narrow character, as the classic key-press event gives it.
  char key = ch < 0x100 ? static_cast<char>(ch) : '?';
  ostrane::controls::Guarded(&FControl, [&] { FControl.KeyPress(key); });
  return key == 0;
}

void TControlImpl::Clicked() {
  if (OnClicked) ostrane::controls::Guarded(&FControl, [&] { OnClicked(); });
}

void TControlImpl::CloseAsked() {
  if (OnCloseAsked) ostrane::controls::Guarded(&FControl, [&] { OnCloseAsked(); });
}

void TControlImpl::Paint(w32::TPaintTarget& target) {
  if (FPainter) ostrane::controls::Guarded(&FControl, [&] { FPainter(target); });
}

bool TControlImpl::KeyDown(unsigned vk, const w32::TMouseState& state) {
  bool taken = false;
  if (OnKeyDown) ostrane::controls::Guarded(&FControl, [&] { taken = OnKeyDown(vk, state); });
  return taken;
}

void TControlImpl::KeyUp(unsigned vk) {
  if (OnKeyUp) ostrane::controls::Guarded(&FControl, [&] { OnKeyUp(vk); });
}

void TControlImpl::Wheel(double steps, bool horizontal, const w32::TMouseState& state, int x, int y) {
  if (OnWheel) ostrane::controls::Guarded(&FControl, [&] { OnWheel(steps, horizontal, state, x, y); });
}

void TControlImpl::MouseMove(const w32::TMouseState& state, int x, int y) {
  if (OnMouseMove) ostrane::controls::Guarded(&FControl, [&] { OnMouseMove(state, x, y); });
}

void TControlImpl::Scrolled(bool horizontal, int position) {
  if (OnScrolled) ostrane::controls::Guarded(&FControl, [&] { OnScrolled(horizontal, position); });
}

void TControlImpl::DpiChanged(int pixelsPerInch, const ostrane::win32::TGeometry& suggested) {
  if (OnDpiChanged) ostrane::controls::Guarded(&FControl, [&] { OnDpiChanged(pixelsPerInch, suggested); });
}

void ostrane::controls::ReleaseMouseCapture() {
  EndPickOutline();
  w32::ReleaseMouse();
}

void ostrane::controls::PlaceControl(TControl& control, int left, int top, int width, int height) {
  w32::SetGeometry(control.Impl().Window(), w32::TGeometry{left, top, width, height});
}

// ---- TControl

TControl::TControl(TComponent* owner) : TControl(owner, nullptr) {}

TControl::TControl(TComponent* owner, std::unique_ptr<TControlImpl> impl) : TComponent(owner), FImpl(std::move(impl)) {
  if (!FImpl) FImpl = std::make_unique<TControlImpl>(*this, w32::TWindowKind::Container);
}

TControl::~TControl() {
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  if (FAction) FAction->UnregisterClient(this);
}

void TControl::SetParent(TControl* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  FParent = parent;
  const w32::TGeometry bounds = w32::Geometry(FImpl->Window());
  if (parent) {
    parent->InsertControl(this);
    w32::SetParentWindow(FImpl->Window(), parent->FImpl->Window());
    w32::SetGeometry(FImpl->Window(), bounds);
    w32::ShowNativeWindow(FImpl->Window(), FVisible);
    UpdateAnchorRules();
    parent->AlignControls();
  } else {
    w32::SetParentWindow(FImpl->Window(), 0);
  }
}

int TControl::Left() const { return w32::Geometry(FImpl->Window()).Left; }
int TControl::Top() const { return w32::Geometry(FImpl->Window()).Top; }
int TControl::Width() const { return w32::Geometry(FImpl->Window()).Width; }
int TControl::Height() const { return w32::Geometry(FImpl->Window()).Height; }

void TControl::SetBounds(int left, int top, int width, int height) {
  w32::SetGeometry(FImpl->Window(), w32::TGeometry{left, top, std::max(width, 0), std::max(height, 0)});
  UpdateAnchorRules();
  if (FParent && FAlign != TAlign::alNone) FParent->AlignControls();
}

POINT TControl::ClientToScreen(POINT point) const {
  int x = point.x, y = point.y;
  w32::ClientToScreen(FImpl->Window(), x, y);
  return POINT{x, y};
}

POINT TControl::ScreenToClient(POINT point) const {
  int x = point.x, y = point.y;
  w32::ScreenToClient(FImpl->Window(), x, y);
  return POINT{x, y};
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FParent) w32::ShowNativeWindow(FImpl->Window(), visible);
}

bool TControl::Showing() const { return w32::IsShowing(FImpl->Window()); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  w32::EnableNativeWindow(FImpl->Window(), enabled);
}

void TControl::SetColor(TColor color) {
  FColor = color;
  w32::SetBackground(FImpl->Window(), DesktopColor(color));
}

void TControl::SetTabStop(bool tabStop) {
  FTabStop = tabStop;
  w32::SetTabStop(FImpl->Window(), tabStop);
}

void TControl::ApplyTabOrder() {
  std::vector<w32::TWindow> windows;
  for (TControl* control : TabStops()) windows.push_back(control->FImpl->Window());
  w32::OrderTabs(windows);
}

bool TControl::Focused() const { return w32::FocusedWindow() == FImpl->Window(); }

bool TControl::CanFocus() const { return Showing() && FEnabled && FTabStop; }

void TControl::SetFocus() { w32::Focus(FImpl->Window()); }

HWND TControl::Handle() const { return HWND(FImpl->Window()); }

bool TControl::HandleAllocated() const { return FImpl->Window() != 0; }

bool TControl::MouseCapture() const { return w32::CaptureWindow() == FImpl->Window(); }

void TControl::SetMouseCapture(bool capture) {
  if (capture) {
    if (!Showing()) return;
    w32::Capture(FImpl->Window());
    // With the hand it points at other windows: outline what a release takes.
    if (Screen && Screen->Cursor() == crHandPoint) BeginPickOutline();
  } else if (MouseCapture()) {
    EndPickOutline();
    w32::ReleaseMouse();
  }
}
