#pragma once
// Forms, the application object and the screen: the top-level windows read
// from their form descriptions, the message loop with its idle-time action
// updates, message boxes, the default exception display and the screen
// cursor.

#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/controls/Controls.h"

class TActionList;
class TBasicAction;
class TButton;
class TFont;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poMainFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// The font of a form: name and height in pixels (negative: the character
// height, as descriptions store it). A font the desktop lacks becomes the
// desktop's default sans font at the same pixel height.
struct TFontSpec {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  TColor Color = clWindowText;
  bool Bold = false;
};

class TForm : public TControl {
  OSTRANE_CLASS(TForm, TControl)
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Width and Height are the outer size: the client size plus the frame
  // the description was designed with (the window manager draws its own).
  int Width() const override;
  int Height() const override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width) override;
  void SetClientHeight(int height) override;
  RECT ClientRect() const override;

  void SetCaption(const std::string& caption) override;
  void SetVisible(bool visible) override;
  void SetColor(TColor color) override;
  const TFontSpec& Font() const { return FFont; }
  void SetFont(const TFontSpec& font);

  // The smallest client size the user can give the window by resizing it.
  // The program itself may size it smaller (the capture's strip); the limit
  // holds again once it is restored above it.
  int MinClientWidth() const { return FMinClientWidth; }
  int MinClientHeight() const { return FMinClientHeight; }
  void SetMinClientSize(int width, int height);

  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool autoScroll) { FAutoScroll = autoScroll; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool keyPreview) { FKeyPreview = keyPreview; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  // Normal, minimized or maximized, as the desktop has it now; setting it
  // asks the desktop for that state.
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);

  // Shows the form modally: the other forms take no input until its
  // ModalResult is set (a button with a modal result, Close) and then
  // returns that result; the form is hidden again.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return FModal; }
  // Ends a modal form with mrCancel; hides any other form (the main form
  // ends the application).
  void Close();
  void BringToFront();

  // The control with the keyboard focus inside this form, or none.
  TControl* ActiveControl() const;
  // The button pressed by Enter / Escape.
  TButton* DefaultButton() const;
  TButton* CancelButton() const;
  // What Escape presses: the cancel button, or else a modal form's only
  // button (a box with nothing but "OK").
  TButton* EscapeButton() const;
  // Offers a stored shortcut to the action lists of this form; true when an
  // action took it.
  bool IsShortCut(uint16_t shortCut);
  // The action lists this form owns.
  std::vector<TActionList*> ActionLists() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

  // A handler the form's description binds by name, of one event type:
  // PublishMethod("ImageCopy_ActionExecute", &TForm1::ImageCopy_ActionExecute).
  template <class C, class R, class... A>
  void PublishMethod(const std::string& name, R (C::*method)(A...)) {
    C* self = static_cast<C*>(this);
    FMethods[name] = std::function<R(A...)>([self, method](A... args) { return (self->*method)(args...); });
  }
  // A field the reader sets to the component of that name once created.
  template <class T>
  void PublishField(const std::string& name, T*& field) {
    FFields[name] = [&field](TComponent* component) { field = &ClassCast<T>(component); };
  }
  // The handler of that name as the event type E; EReadError when the form
  // has none of that name or it is of another type.
  template <class E>
  E FindMethod(const std::string& name) const {
    auto found = FMethods.find(name);
    if (found == FMethods.end()) ThrowMissingMethod(name);
    if (const E* method = std::any_cast<E>(&found->second)) return *method;
    ThrowMissingMethod(name);
  }
  void BindField(const std::string& name, TComponent* component);

 protected:
  // Reads this form's description (registered under its class name),
  // creating every component in it, then raises OnCreate. A descendant's
  // constructor calls it after publishing its fields and methods.
  void InitFromDescription();
  void AlignControls() override;
  void ChangeScale(int m, int d) override;
  void Loaded() override;
  // Lays the form out anew for a screen of that resolution.
  void ScaleToPixelsPerInch(int pixelsPerInch);

 private:
  friend class TApplication;
  [[noreturn]] static void ThrowMissingMethod(const std::string& name);
  // Takes the window off the screen as the form goes (each backend).
  void HideWindow();

  TFontSpec FFont;
  int FMinClientWidth = 0;
  int FMinClientHeight = 0;
  // The resolution the form is laid out at (the description's until it is
  // scaled to the screen's), and whether it is scaled.
  int FPixelsPerInch = 96;
  bool FScaled = true;
  bool FAutoScroll = true;
  bool FKeyPreview = false;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TPosition FPosition = TPosition::poDesigned;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  std::map<std::string, std::any> FMethods;
  std::map<std::string, std::function<void(TComponent*)>> FFields;
};

// Message box flags and results of the platform.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// The second button is the default one (Return answers "No" in MB_YESNO).
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The text the default exception display shows: the message with "." added
// when its last character sorts above "." in code order.
std::string ExceptionDisplayText(const std::string& message);

class TApplication : public TComponent {
  OSTRANE_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  void Initialize();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& title) { FTitle = title; }
  // The path of the running executable.
  std::string ExeName() const;

  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (!FMainForm) FMainForm = reference;
  }
  TForm* MainForm() const { return FMainForm; }
  // Shows the main form and runs the message loop until it is closed.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles every pending message without waiting. When nothing is pending
  // while one of the program's timers runs, sleeps until the next message
  // or timer tick instead, so a loop waiting for a tick does not spin.
  void ProcessMessages();
  // Whether ProcessMessages is sleeping for the next message: idle-time
  // work waits for the message loop then.
  bool SleepingInProcessMessages() const { return FSleepingInProcessMessages; }

  // A modal message box with the caption as its window title; the result
  // is IDOK, IDCANCEL, IDYES or IDNO.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // The default exception display for the exception being handled (call
  // inside a catch block): ExceptionDisplayText of its message, the title
  // as caption, the error icon.
  void HandleException(TObject* sender);
  // Raised instead of the default display when set.
  std::function<void(TObject* sender, const std::exception& error)> OnException;

  // Idle-time work: every action of every action list updates itself.
  void DoIdle();
  TNotifyEvent OnIdle;
  // Offers the action to the focused control, the active form and the
  // main form in turn; true when one took it.
  bool DispatchAction(TBasicAction& action, bool execute);

 private:
  friend class TForm;
  // The toolkit's event loop, until Terminate.
  void RunEventLoop();
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FRunning = false;
  bool FInIdle = false;
  bool FSleepingInProcessMessages = false;
  int FShowingException = 0;
};

class TScreen : public TComponent {
  OSTRANE_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* owner);

  // The cursor shown over every window of the program, and while a control
  // holds the mouse capture over every window of the desktop.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  int Width() const;
  int Height() const;
  // The screen's resolution as the desktop announces it (Xft.dpi, with a
  // scale factor asked of the toolkit folded in): forms and fonts scale by it.
  int PixelsPerInch() const;
  TForm* ActiveForm() const;
  TControl* ActiveControl() const;
  int FormCount() const;
  TForm* Forms(int index) const;

 private:
  TCursor FCursor = crDefault;
  bool FOverride = false;
};

extern TApplication* Application;
extern TScreen* Screen;

// The platform's user-interface session: the toolkit's application (on a
// Wayland session the X11 one, so the desktop functions reach every
// window), Application and Screen. Created first in main, released last.
class TApplicationScope {
 public:
  TApplicationScope(int& argc, char** argv);
  ~TApplicationScope();
  TApplicationScope(const TApplicationScope&) = delete;
  TApplicationScope& operator=(const TApplicationScope&) = delete;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
