#include "platform/controls/Forms.h"

#include <algorithm>

#include "platform/base/Format.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/ActnList.h"
#include "platform/controls/Backend.h"
#include "platform/controls/BusyCursor.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/StdCtrls.h"

namespace {

void ForEachControl(TControl& parent, const std::function<void(TControl&)>& visit) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    visit(*parent.Controls(i));
    ForEachControl(*parent.Controls(i), visit);
  }
}

// The first button of the form, in the controls' order, whose flag is set.
TButton* FirstButton(const TForm& form, bool (TButton::*flag)() const) {
  TButton* found = nullptr;
  ForEachControl(const_cast<TForm&>(form), [&](TControl& control) {
    auto* button = dynamic_cast<TButton*>(&control);
    if (button && (button->*flag)() && !found) found = button;
  });
  return found;
}

}  // namespace

namespace ostrane::controls {

std::vector<TForm*>& AllForms() {
  static std::vector<TForm*> forms;
  return forms;
}

void Guarded(TObject* sender, const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    try {
      if (Application) Application->HandleException(sender);
    } catch (...) {
      // The display itself failed; nothing may reach the toolkit.
    }
  }
}

}  // namespace ostrane::controls

TApplication* Application = nullptr;

TScreen* Screen = nullptr;

std::string ExceptionDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TForm::~TForm() {
  if (OnDestroy) {
    TNotifyEvent onDestroy = OnDestroy;
    ostrane::controls::Guarded(this, [&] { onDestroy(this); });
  }
  HideWindow();
  DestroyComponents();
  auto& forms = ostrane::controls::AllForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TForm::Close() {
  if (FModal) {
    SetModalResult(mrCancel);
    return;
  }
  Hide();
  if (Application && Application->MainForm() == this) Application->Terminate();
}

TButton* TForm::DefaultButton() const { return FirstButton(*this, &TButton::Default); }

TButton* TForm::CancelButton() const { return FirstButton(*this, &TButton::Cancel); }

TButton* TForm::EscapeButton() const {
  if (TButton* cancel = CancelButton()) return cancel;
  if (!FModal) return nullptr;
  TButton* only = nullptr;
  int buttons = 0;
  ForEachControl(const_cast<TForm&>(*this), [&](TControl& control) {
    if (auto* button = dynamic_cast<TButton*>(&control)) ++buttons, only = button;
  });
  return buttons == 1 ? only : nullptr;
}

std::vector<TActionList*> TForm::ActionLists() const {
  std::vector<TActionList*> lists;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TActionList*>(Components(i))) lists.push_back(list);
  return lists;
}

bool TForm::IsShortCut(uint16_t shortCut) {
  for (TActionList* list : ActionLists())
    if (list->IsShortCut(shortCut)) return true;
  return false;
}

void TForm::BindField(const std::string& name, TComponent* component) {
  auto found = FFields.find(name);
  if (found != FFields.end()) found->second(component);
}

void TForm::ThrowMissingMethod(const std::string& name) { throw EReadError(Format(RtlText::SMethodNotFound, {name})); }

void TForm::InitFromDescription() {
  TFormObject description = ParseFormDescription(FindFormResource(std::string(ClassName())));
  TReader(*this).ReadRoot(description);
  if (OnCreate) OnCreate(this);
}

void TForm::AlignControls() { TControl::AlignControls(); }

bool TForm::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  static const std::pair<const char*, TFormBorderStyle> borders[] = {
      {"bsNone", TFormBorderStyle::bsNone},
      {"bsSingle", TFormBorderStyle::bsSingle},
      {"bsSizeable", TFormBorderStyle::bsSizeable},
      {"bsDialog", TFormBorderStyle::bsDialog},
      {"bsToolWindow", TFormBorderStyle::bsToolWindow},
      {"bsSizeToolWin", TFormBorderStyle::bsSizeToolWin},
  };
  static const std::pair<const char*, TPosition> positions[] = {
      {"poDesigned", TPosition::poDesigned},
      {"poDefault", TPosition::poDefault},
      {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
      {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
      {"poScreenCenter", TPosition::poScreenCenter},
      {"poMainFormCenter", TPosition::poMainFormCenter},
  };
  TFontSpec font = FFont;
  if (name == "KeyPreview")
    SetKeyPreview(value.AsBoolean());
  else if (name == "AutoScroll")
    SetAutoScroll(value.AsBoolean());
  else if (name == "Font.Name")
    font.Name = value.AsString(), SetFont(font);
  else if (name == "Font.Height")
    font.Height = value.AsInt(), SetFont(font);
  else if (name == "Font.Color")
    font.Color = IdentToColor(value), SetFont(font);
  else if (name == "Font.Style") {
    for (const std::string& style : value.AsSet()) font.Bold = font.Bold || style == "fsBold";
    SetFont(font);
  } else if (name == "BorderStyle") {
    for (const auto& [text, style] : borders)
      if (value.AsIdentifier() == text) return SetBorderStyle(style), true;
    throw EReadError(RtlText::SInvalidPropertyValue);
  } else if (name == "Position") {
    for (const auto& [text, position] : positions)
      if (value.AsIdentifier() == text) return SetPosition(position), true;
    throw EReadError(RtlText::SInvalidPropertyValue);
  } else if (name == "OnCreate")
    OnCreate = reader.Method<TNotifyEvent>(value);
  else if (name == "OnDestroy")
    OnDestroy = reader.Method<TNotifyEvent>(value);
  else if (name == "OnShow")
    OnShow = reader.Method<TNotifyEvent>(value);
  else if (name == "PixelsPerInch")
    FPixelsPerInch = std::max(value.AsInt(), 1);
  else if (name == "Scaled")
    FScaled = value.AsBoolean();
  // Settings of the designer that change nothing at run time.
  else if (name == "Font.Charset" || name == "OldCreateOrder" || name == "TextHeight" || name == "BorderIcons")
    return true;
  else
    return TControl::ReadProperty(name, value, reader);
  return true;
}

void TForm::ChangeScale(int m, int d) {
  SetClientWidth(MulDiv(ClientWidth(), m, d));
  SetClientHeight(MulDiv(ClientHeight(), m, d));
  TFontSpec font = FFont;
  font.Height = MulDiv(font.Height, m, d);
  SetFont(font);
  ScaleControls(m, d);
}

// Positions, sizes and fonts stored at the designer's resolution are
// scaled to the screen's, so the form keeps its proportions.
void TForm::Loaded() {
  TControl::Loaded();
  ScaleToPixelsPerInch(Screen ? Screen->PixelsPerInch() : FPixelsPerInch);
}

void TForm::ScaleToPixelsPerInch(int pixelsPerInch) {
  if (!FScaled || pixelsPerInch <= 0 || pixelsPerInch == FPixelsPerInch) return;
  ChangeScale(pixelsPerInch, FPixelsPerInch);
  FPixelsPerInch = pixelsPerInch;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::Run() {
  FRunning = true;
  if (FMainForm) FMainForm->Show();
  TBusyCursorWatch busyCursor;
  if (!FTerminated) RunEventLoop();
  HandClipboardToManager();
  FRunning = false;
}

void TApplication::DoIdle() {
  if (FInIdle || FShowingException || FSleepingInProcessMessages) return;
  struct TFlag {
    bool& Value;
    ~TFlag() { Value = false; }
  } flag{FInIdle = true};
  const auto takesInput = ostrane::controls::ModalScope();
  // Copies: an update may create or release forms.
  const std::vector<TForm*>& all = ostrane::controls::AllForms();
  std::vector<TForm*> forms = all;
  for (TForm* form : forms) {
    if (std::find(all.begin(), all.end(), form) == all.end()) continue;
    if (!form->Showing() || !takesInput(*form)) continue;
    for (TActionList* list : form->ActionLists()) list->UpdateActions();
  }
  if (OnIdle) OnIdle(this);
}

void TApplication::HandleException(TObject* sender) {
  std::string message;
  try {
    throw;
  } catch (const Exception& error) {
    if (OnException) return OnException(sender, error);
    message = error.Message();
  } catch (const std::exception& error) {
    if (OnException) return OnException(sender, error);
    message = error.what();
  } catch (...) {
    message = "Unknown exception";
  }
  struct TCount {
    int& Value;
    ~TCount() { --Value; }
  } count{++FShowingException};
  MessageBox(ExceptionDisplayText(message), FTitle, MB_OK | MB_ICONERROR);
}

bool TApplication::DispatchAction(TBasicAction& action, bool execute) {
  std::vector<TControl*> targets;
  if (Screen) {
    targets.push_back(Screen->ActiveControl());
    targets.push_back(Screen->ActiveForm());
  }
  targets.push_back(FMainForm);
  for (size_t i = 0; i < targets.size(); ++i) {
    TControl* target = targets[i];
    if (!target || std::find(targets.begin(), targets.begin() + i, target) != targets.begin() + i) continue;
    if (execute ? target->ExecuteAction(action) : target->UpdateAction(action)) return true;
  }
  return false;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TControl* TScreen::ActiveControl() const {
  TForm* form = ActiveForm();
  return form ? form->ActiveControl() : nullptr;
}

int TScreen::FormCount() const { return static_cast<int>(ostrane::controls::AllForms().size()); }

TForm* TScreen::Forms(int index) const { return ostrane::controls::AllForms().at(index); }
