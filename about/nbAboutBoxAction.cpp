#include "about/nbAboutBoxAction.h"

#include "about/nbAboutBox_Form.h"
#include "about/nbFileVersionInfo.h"
#include "platform/controls/FormReader.h"

// Generated from the About box's form description.
void RegisterAboutBoxForms();

TAction_nbAboutBox::TAction_nbAboutBox(TComponent* owner) : TAction(owner), FDescription(std::make_unique<TStrings>()) {
  SetShortCut(VK_F1);
  SetCaption("About...");
}

TAction_nbAboutBox::~TAction_nbAboutBox() = default;

bool TAction_nbAboutBox::HandlesTarget(TObject*) { return true; }

void TAction_nbAboutBox::ExecuteTarget(TObject*) {
  auto box = std::make_unique<TnbAboutBox>(nullptr);
  const std::string text = FDescription->Text();
  if (!text.empty()) box->Description->SetCaption(text);
  if (!FDialogTitle.empty()) box->SetCaption(FDialogTitle);
  box->ShowModal();
}

bool TAction_nbAboutBox::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Description.Strings") {
    FDescription->SetLines(value.AsStrings());
  } else if (name == "DialogTitle") {
    FDialogTitle = value.AsString();
  } else {
    return TAction::ReadProperty(name, value, reader);
  }
  return true;
}

void InitializeAboutBoxUnit() {
  RegisterClass(TComponentClass::Of<TAction_nbAboutBox>());
  RegisterAboutBoxForms();
}

void FinalizeAboutBoxUnit() {
  UnregisterClass(TComponentClass::Of<TAction_nbAboutBox>());
  FinalizeVersionInfo();
}
