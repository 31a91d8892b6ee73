#include "capture/GetWindowsHandleButton.h"

#include <utility>

#include "capture/CaptureSteps.h"
#include "capture/PortalCapture.h"
#include "platform/base/ScopeExit.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/desktop/Countdown.h"
#include "platform/desktop/Desktop.h"
#include "platform/gdi/Gdi.h"

namespace {

// The platform's default cursor and its hand-point cursor.
constexpr TCursor CaptureCursor = crHandPoint;  // -21
constexpr TCursor NormalCursor = crDefault;     // 0
// The strip the form shrinks to while the button is held.
constexpr int ShrunkClientHeight = 0;
constexpr int ShrunkClientWidth = 30;
// A form this low at release is taken to be still shrunk.
constexpr int RestoreBelowClientHeight = 10;
// How often the message loop wakes to see whether a countdown ended.
constexpr unsigned CountdownPollInterval = 20;
// The desktop repaints before the copy: the wait ends when the screen has
// settled there, after one timer period at most.
constexpr unsigned WaitInterval = 100;
// How often the wait looks whether it has.
constexpr unsigned SettleInterval = 2;

}  // namespace

TnbGetWindowsHandleButton::TnbGetWindowsHandleButton(TComponent* owner) : TButton(owner) {
  FHideWindow = true;
  FCaptureBitmap = std::make_unique<TBitmap>();
  FWaitTimer = std::make_unique<TTimer>(this);
  FWaitTimer->SetInterval(WaitInterval);
  FWaitTimer->SetEnabled(false);
  FWaitTimer->OnTimer = [this](TObject* sender) { WaitTimerTick(sender); };
  FSettleTimer = std::make_unique<TTimer>(this);
  FSettleTimer->SetInterval(SettleInterval);
  FSettleTimer->SetEnabled(false);
  FSettleTimer->OnTimer = [](TObject*) {};
}

TnbGetWindowsHandleButton::~TnbGetWindowsHandleButton() {
  FCaptureBitmap.reset();
  FWaitTimer.reset();
  FSettleTimer.reset();
}

bool TnbGetWindowsHandleButton::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "HideWindow") {
    FHideWindow = value.AsBoolean();
    return true;
  }
  if (name == "OnNewBitmap") {
    FOnNewBitmap = reader.Method<TnbBitmapEvent>(value);
    return true;
  }
  return TButton::ReadProperty(name, value, reader);
}

void TnbGetWindowsHandleButton::WaitTimerTick(TObject*) { FWaitTimer->SetEnabled(false); }

void TnbGetWindowsHandleButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TButton::MouseDown(button, shift, x, y);
  // The other hand's "no": a right press while dragging.
  if (button == TMouseButton::mbRight && FDragging) return CancelDrag();
  if (button != TMouseButton::mbLeft) return;
  if (DesktopOnlyThroughPortal()) return CaptureThroughPortal(true);
  FDragging = true;
  const POINT topLeft = ClientToScreen(POINT{0, 0});
  FPressedRect = RECT{topLeft.x, topLeft.y, topLeft.x + Width(), topLeft.y + Height()};
  // The button keeps the pointer from press to release, so the hand shows
  // over every window and the release comes here wherever it happens.
  Screen->SetCursor(CaptureCursor);
  ShrinkParentForm();
  // The view shares the last capture's pixels, so the next capture needs
  // memory of its own: made resident while the pointer travels, for the
  // whole screen or the largest capture so far, whichever target it meets.
  FCaptureBitmap->ReserveSoon(Screen->Width(), Screen->Height());
}

void TnbGetWindowsHandleButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TButton::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !FDragging) return;
  FDragging = false;
  Screen->SetCursor(NormalCursor);
  const POINT at = ClientToScreen(POINT{x, y});
  const bool plainClick =
      at.x >= FPressedRect.left && at.x < FPressedRect.right && at.y >= FPressedRect.top && at.y < FPressedRect.bottom;
  // Looked up while the form is still shrunk, so it does not hide the target.
  HWND target = plainClick ? HWND() : WindowUnderPoint(x, y);
  RestoreParentForm();
  // A plain click, a release over the program's own strip or where there is
  // no window: nothing worth an image, and the view keeps the one it has.
  if (!target || IsOwnWindow(target)) return;
  CaptureWindow(target);
  if (FOnNewBitmap) FOnNewBitmap(this, FCaptureBitmap.get());
}

void TnbGetWindowsHandleButton::KeyPress(char& key) {
  TButton::KeyPress(key);
  constexpr char Escape = 27;
  if (key != Escape || !FDragging) return;
  key = 0;
  CancelDrag();
}

void TnbGetWindowsHandleButton::CancelDrag() {
  // The pointer stays with the button until the left button is released,
  // so neither that release nor the right button's reaches another window.
  FDragging = false;
  Screen->SetCursor(NormalCursor);
  RestoreParentForm();
}

bool TnbGetWindowsHandleButton::IsOwnWindow(HWND window) {
  const HWND form = ParentForm().Handle();
  if (window == form || window == Handle()) return true;
  const HWND top = GetTopLevelWindow(window);
  return top && top == GetTopLevelWindow(form);
}

HWND TnbGetWindowsHandleButton::WindowUnderPoint(int x, int y) { return WindowFromPoint(ClientToScreen(POINT{x, y})); }

TForm& TnbGetWindowsHandleButton::ParentForm() { return ClassCast<TForm>(GetParentForm(this)); }

void TnbGetWindowsHandleButton::ShrinkParentForm() {
  if (!FHideWindow) return;
  TForm& form = ParentForm();
  // A tile stays as it is; the restore then finds nothing to restore.
  if (WindowSizeHeld(form.Handle())) return;
  // A maximized form would keep its size, or lose its state to the shrink:
  // it is made normal first and maximized again by the restore.
  FSavedMaximized = form.WindowState() == TWindowState::wsMaximized;
  if (FSavedMaximized) form.SetWindowState(TWindowState::wsNormal);
  FSavedClientHeight = form.ClientHeight();
  FSavedClientWidth = form.ClientWidth();
  // The window manager may keep the window larger; whatever results is fine.
  // Where it stays matters: the drag's positions are the pointer's over it.
  FShrinkHeld = ResizeInPlace(form.Handle(), [&form] {
    form.SetClientHeight(ShrunkClientHeight);
    form.SetClientWidth(ShrunkClientWidth);
  });
  FSavedAutoScroll = form.AutoScroll();
  form.SetAutoScroll(false);
}

void TnbGetWindowsHandleButton::RestoreParentForm() {
  TForm& form = ParentForm();
  // A compositor that held the shrunk form may have kept it higher.
  const bool held = std::exchange(FShrinkHeld, false);
  if (form.ClientHeight() < RestoreBelowClientHeight || held) {
    ResizeInPlace(form.Handle(), [this, &form] {
      form.SetClientHeight(FSavedClientHeight);
      form.SetClientWidth(FSavedClientWidth);
    });
    form.SetAutoScroll(FSavedAutoScroll);
  }
  // Also when the window manager kept the form from shrinking.
  if (FSavedMaximized) form.SetWindowState(TWindowState::wsMaximized);
  FSavedMaximized = false;
}

void TnbGetWindowsHandleButton::CaptureThroughPortal(bool interactive) {
  // The picker shows the screen as it is when it opens: the form is gone
  // from it by then.
  ParentForm().Hide();
  WaitForSettledScreen(nullptr);
  bool taken = false;
  {
    TScopeExit show([this] { ShowParentForm(); });
    TPortalCapture pick(interactive, PortalWait());
    // The window keeps answering while a person picks; the request ends
    // itself at its bound, and with the program.
    TTimer watch(nullptr);
    watch.SetInterval(CountdownPollInterval);
    watch.SetEnabled(true);
    while (!pick.Done() && !Application->Terminated()) Application->ProcessMessages();
    if (!pick.Done()) return pick.Cancel();
    taken = pick.TakeInto(*FCaptureBitmap);
  }
  if (taken && FOnNewBitmap) FOnNewBitmap(this, FCaptureBitmap.get());
}

void TnbGetWindowsHandleButton::CaptureWindow(HWND target) {
  // The form may still be growing back: where it is meant to be (a
  // maximized one anywhere on the screen) is uncovered too.
  TForm& form = ParentForm();
  POINT client = form.ClientToScreen(POINT{0, 0});
  RECT meant = form.WindowState() == TWindowState::wsMaximized
                   ? RECT{0, 0, Screen->Width(), Screen->Height()}
                   : RECT{client.x, client.y, client.x + form.ClientWidth(), client.y + form.ClientHeight()};
  TOwnWindow own{form.Handle(), meant, [&form] { form.Hide(); }, [this] { ShowParentForm(); }};
  CaptureWindowImage(target, *FCaptureBitmap, FIncludePointer, own,
                     [this](TScreenSettling* settling) { WaitForSettledScreen(settling); });
}

void TnbGetWindowsHandleButton::CaptureAt(POINT screenPoint) {
  HWND target = WindowFromPoint(screenPoint);
  RECT rect;
  if (!target || !GetWindowRect(target, &rect)) return ShowParentForm();
  CaptureWindow(target);
  if (FOnNewBitmap) FOnNewBitmap(this, FCaptureBitmap.get());
}

void TnbGetWindowsHandleButton::CaptureAfter(std::chrono::milliseconds delay) {
  ParentForm().Hide();
  {
    TCountdown countdown(delay, true);
    // The timer lets the message loop sleep between its ticks.
    TTimer watch(nullptr);
    watch.SetInterval(CountdownPollInterval);
    watch.SetEnabled(true);
    while (!countdown.Done()) Application->ProcessMessages();
    if (countdown.Cancelled()) return ShowParentForm();
  }
  // No pointer position over other programs' windows there.
  if (DesktopOnlyThroughPortal()) return CaptureThroughPortal(false);
  POINT pointer{};
  if (!GetCursorPos(&pointer)) return ShowParentForm();
  CaptureAt(pointer);
}

void TnbGetWindowsHandleButton::WaitForSettledScreen(TScreenSettling* settling) {
  // One timer period at most; a short timer wakes the loop to look again.
  FWaitTimer->SetEnabled(true);
  FSettleTimer->SetEnabled(settling != nullptr);
  TScopeExit stop([this] {
    FWaitTimer->SetEnabled(false);
    FSettleTimer->SetEnabled(false);
  });
  while (FWaitTimer->Enabled() && !(settling && settling->Settled())) Application->ProcessMessages();
}

void TnbGetWindowsHandleButton::ShowParentForm() {
  TForm& form = ParentForm();
  form.Show();
  SetForegroundWindow(Handle());
  BringWindowToTop(form.Handle());
}

void RegisterCaptureComponents() { RegisterClass(TComponentClass::Of<TnbGetWindowsHandleButton>()); }

void UnregisterCaptureComponents() { UnregisterClass(TComponentClass::Of<TnbGetWindowsHandleButton>()); }
