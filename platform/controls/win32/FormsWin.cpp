// Forms, the application and the screen on native windows: top-levels, the
// message loop on PeekMessage with idle-time action updates, MessageBoxW and
// the cursor shown over the program's windows.

#include <algorithm>

#include "platform/base/Memory.h"
#include "platform/base/ScopeExit.h"
#include "platform/controls/ActnList.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/win32/Win32Bridge.h"
#include "platform/desktop/PickOutline.h"
#include "platform/resources/ResourceFile.h"

namespace w32 = ostrane::win32;
using ostrane::controls::AllForms;

namespace {

TForm* FormOfWindow(w32::TWindow window) {
  if (!window) return nullptr;
  return dynamic_cast<TForm*>(TControlImpl::ControlOf(w32::RootWindowOf(window)));
}

// Enter presses the focused button or else the default one, Escape the
// cancel or only button.
bool DialogKey(TForm& form, unsigned vk, unsigned shift) {
  if (shift & ~1u) return false;
  TButton* button = nullptr;
  if (vk == VK_RETURN) {
    button = dynamic_cast<TButton*>(form.ActiveControl());
    if (!button) button = form.DefaultButton();
  } else if (vk == VK_ESCAPE) {
    button = form.EscapeButton();
  }
  if (!button || !button->Enabled() || !button->Showing()) return false;
  ostrane::controls::Guarded(button, [&] { button->Click(); });
  return true;
}

// Shortcuts go to the action lists of the form whose window receives the
// key, before the focused control sees it; windows of their own inside a
// form (message boxes, file dialogs) keep their keys.
bool FormKey(unsigned vk, unsigned shift, w32::TWindow window) {
  TForm* form = FormOfWindow(window);
  if (!form || vk > 0xFF) return false;
  if (vk == VK_TAB && (shift & ~1u) == 0) return w32::FocusNextTabStop(form->Impl().Window(), shift & 1u);
  // "+" needs Shift on most layouts, which then does not count.
  if (vk == VK_OEM_PLUS) shift &= ~1u;
  bool handled = false;
  ostrane::controls::Guarded(form, [&] { handled = form->IsShortCut(ShortCut(static_cast<uint8_t>(vk), shift)); });
  return handled || DialogKey(*form, vk, shift);
}

TForm* ModalForm() {
  for (TForm* form : AllForms())
    if (form->Modal()) return form;
  return nullptr;
}

}  // namespace

w32::TWindow ostrane::controls::DialogOwner() {
  if (TForm* modal = ModalForm()) return modal->Impl().Window();
  if (TForm* active = Screen ? Screen->ActiveForm() : nullptr) return active->Impl().Window();
  if (Application && Application->MainForm() && Application->MainForm()->Showing())
    return Application->MainForm()->Impl().Window();
  return 0;
}

// ---- TForm

TForm::TForm(TComponent* owner) : TControl(owner, std::make_unique<TControlImpl>(*this, w32::TWindowKind::Form)) {
  AllForms().push_back(this);
  TControl::SetVisible(false);
  Impl().OnCloseAsked = [this] { Close(); };
  // Moved to a screen of another dpi: laid out anew, where the system asks.
  Impl().OnDpiChanged = [this](int pixelsPerInch, const w32::TGeometry& suggested) {
    ScaleToPixelsPerInch(pixelsPerInch);
    SetBounds(suggested.Left, suggested.Top, Width(), Height());
  };
  SetClientWidth(320);
  SetClientHeight(240);
  SetColor(clBtnFace);
  SetFont(FFont);
}

void TForm::HideWindow() { w32::ShowNativeWindow(Impl().Window(), false); }

// The system draws the frame: the outer size is the window's, the client
// size what the frame leaves.
int TForm::Width() const { return TControl::Width(); }
int TForm::Height() const { return TControl::Height(); }
void TForm::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TForm::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

// A size the program sets below the minimum (the capture's strip) lowers
// it for the while.
void TForm::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 1), height = std::max(height, 1);
  if (FMinClientWidth > 0 || FMinClientHeight > 0) {
    const w32::TGeometry minimum = w32::OuterSizeFor(Impl().Window(), FMinClientWidth, FMinClientHeight);
    const w32::TGeometry frame = w32::OuterSizeFor(Impl().Window(), 0, 0);
    w32::SetMinClientSize(Impl().Window(), std::min(minimum.Width, width) - frame.Width,
                          std::min(minimum.Height, height) - frame.Height);
  }
  w32::SetGeometry(Impl().Window(), w32::TGeometry{left, top, width, height});
}

void TForm::SetMinClientSize(int width, int height) {
  FMinClientWidth = std::max(width, 0);
  FMinClientHeight = std::max(height, 0);
  SetClientWidth(std::max(ClientWidth(), FMinClientWidth));
  SetClientHeight(std::max(ClientHeight(), FMinClientHeight));
}

int TForm::ClientWidth() const { return w32::ClientSize(Impl().Window()).Width; }
int TForm::ClientHeight() const { return w32::ClientSize(Impl().Window()).Height; }

void TForm::SetClientWidth(int width) {
  const w32::TGeometry outer = w32::OuterSizeFor(Impl().Window(), std::max(width, 1), ClientHeight());
  SetBounds(Left(), Top(), outer.Width, Height());
}

void TForm::SetClientHeight(int height) {
  const w32::TGeometry outer = w32::OuterSizeFor(Impl().Window(), ClientWidth(), std::max(height, 1));
  SetBounds(Left(), Top(), Width(), outer.Height);
}

TWindowState TForm::WindowState() const {
  switch (w32::ShowState(Impl().Window())) {
    case w32::TShowState::Minimized:
      return TWindowState::wsMinimized;
    case w32::TShowState::Maximized:
      return TWindowState::wsMaximized;
    default:
      return TWindowState::wsNormal;
  }
}

void TForm::SetWindowState(TWindowState state) {
  w32::SetShowState(Impl().Window(), state == TWindowState::wsMaximized   ? w32::TShowState::Maximized
                                     : state == TWindowState::wsMinimized ? w32::TShowState::Minimized
                                                                          : w32::TShowState::Normal);
}

RECT TForm::ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

void TForm::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  w32::SetText(Impl().Window(), caption);
}

void TForm::SetVisible(bool visible) {
  const bool wasShown = Showing();
  TControl::SetVisible(visible);
  if (!visible) {
    w32::ShowNativeWindow(Impl().Window(), false);
    return;
  }
  if (!wasShown && FPosition == TPosition::poScreenCenter) w32::CenterOnScreen(Impl().Window());
  if (!wasShown && FPosition == TPosition::poDesigned) w32::StepAsideFromTwins(Impl().Window());
  w32::ShowNativeWindow(Impl().Window(), true);
  if (!wasShown && OnShow) OnShow(this);
}

void TForm::SetColor(TColor color) { TControl::SetColor(color); }

void TForm::SetFont(const TFontSpec& font) {
  FFont = font;
  w32::SetFont(Impl().Window(), font.Name, font.Height, font.Bold);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  const int width = ClientWidth(), height = ClientHeight();
  w32::SetFrameKind(Impl().Window(),
                    style == TFormBorderStyle::bsDialog ? w32::TWindowKind::Dialog : w32::TWindowKind::Form);
  SetClientWidth(width);
  SetClientHeight(height);
}

void TForm::SetModalResult(TModalResult result) {
  FModalResult = result;
  // Wakes the modal loop, which looks at the result after each message.
  if (FModal) w32::PostWake();
}

TModalResult TForm::ShowModal() {
  if (Showing() || FModal) throw EInvalidOperation(RtlText::SCannotShowModal);
  // The other shown forms take no input meanwhile.
  std::vector<TForm*> disabled;
  for (TForm* form : AllForms())
    if (form != this && form->Showing() && form->Enabled()) {
      w32::EnableNativeWindow(form->Impl().Window(), false);
      disabled.push_back(form);
    }
  // Owned by the form it is shown over, it stays above that form and has
  // no taskbar button of its own.
  const w32::TWindow owner = ostrane::controls::DialogOwner();
  w32::SetOwnerWindow(Impl().Window(), owner == Impl().Window() ? 0 : owner);
  TScopeExit restore([&] {
    // Enabled again before this one hides, so the activation goes back to
    // the owner.
    for (TForm* form : disabled)
      if (std::find(AllForms().begin(), AllForms().end(), form) != AllForms().end())
        w32::EnableNativeWindow(form->Impl().Window(), true);
    FModal = false;
    w32::ShowNativeWindow(Impl().Window(), false);
    w32::SetOwnerWindow(Impl().Window(), 0);
    TControl::SetVisible(false);
  });
  FModalResult = mrNone;
  FModal = true;
  ostrane::controls::ReleaseMouseCapture();
  SetVisible(true);
  w32::Raise(Impl().Window());
  while (FModalResult == mrNone) {
    if (Application && Application->Terminated()) {
      FModalResult = mrCancel;
    } else if (!w32::HandleMessage()) {
      if (Application) ostrane::controls::Guarded(Application, [] { Application->DoIdle(); });
      if (FModalResult == mrNone) w32::WaitForMessage();
    }
  }
  return FModalResult;
}

void TForm::BringToFront() { w32::Raise(Impl().Window()); }

TControl* TForm::ActiveControl() const {
  const w32::TWindow focus = w32::FocusedWindow();
  if (!focus || w32::RootWindowOf(focus) != Impl().Window()) return nullptr;
  TControl* control = TControlImpl::ControlOf(focus);
  return control == this ? nullptr : control;
}

// ---- TApplication

std::string TApplication::ExeName() const { return ExecutableFileName(); }

void TApplication::RunEventLoop() {
  while (!FTerminated) {
    if (w32::HandleMessage()) continue;
    ostrane::controls::Guarded(this, [this] { DoIdle(); });
    if (!FTerminated) w32::WaitForMessage();
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  w32::PostWake();
}

void TApplication::ProcessMessages() {
  bool handled = false;
  while (w32::HandleMessage()) handled = true;
  // Nothing was pending. A caller looping here while a timer runs waits for
  // its tick (the capture's wait does): sleep until the next message
  // instead of spinning. Idle-time work waits for the message loop.
  if (handled || ostrane::controls::RunningTimers() == 0) return;
  FSleepingInProcessMessages = true;
  TScopeExit awake([this] { FSleepingInProcessMessages = false; });
  w32::WaitForMessage();
  while (w32::HandleMessage()) {
  }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  ostrane::controls::ReleaseMouseCapture();
  return w32::ShowMessageBox(ostrane::controls::DialogOwner(), text, caption, flags);
}

std::function<bool(const TForm&)> ostrane::controls::ModalScope() {
  TForm* modal = ModalForm();
  return [modal](const TForm& form) { return !modal || modal == &form; };
}

// ---- TScreen

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  FOverride = cursor != crDefault;
  w32::SetOverrideCursor(cursor);
  // A held capture with the hand points at the desktop's windows.
  if (w32::CaptureWindow() && cursor == crHandPoint)
    BeginPickOutline();
  else
    EndPickOutline();
}

int TScreen::PixelsPerInch() const { return w32::ScreenPixelsPerInch(); }
int TScreen::Width() const { return w32::ScreenSize().Width; }
int TScreen::Height() const { return w32::ScreenSize().Height; }

TForm* TScreen::ActiveForm() const { return FormOfWindow(w32::ActiveWindow()); }

// ---- TApplicationScope

struct TApplicationScope::TImpl {};

TApplicationScope::TApplicationScope(int&, char**) : FImpl(std::make_unique<TImpl>()) {
  ReturnLargeBlocksWhenFreed();
  w32::StartWindowSession();
  w32::SetKeyFilter(FormKey);
  w32::SetColorChangeHandler([] { ostrane::controls::Guarded(Application, ostrane::controls::RefreshDesktopColors); });
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
}

TApplicationScope::~TApplicationScope() {
  w32::SetKeyFilter(nullptr);
  w32::SetColorChangeHandler(nullptr);
  ShutDownClipboard();
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}
