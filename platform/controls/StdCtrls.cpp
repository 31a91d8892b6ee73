#include "platform/controls/StdCtrls.h"

#include "platform/controls/ActnList.h"
#include "platform/controls/FormReader.h"

// ---- TButton

void TButton::Click() {
  if (FModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TControl::Click();
}

void TButton::ActionChange(TBasicAction& action) {
  if (auto* a = dynamic_cast<TAction*>(&action)) SetEnabled(a->Enabled());
}

bool TButton::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  static const std::pair<const char*, TModalResult> results[] = {
      {"mrNone", mrNone},   {"mrOk", mrOk},         {"mrCancel", mrCancel}, {"mrAbort", mrAbort},
      {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore}, {"mrYes", mrYes},       {"mrNo", mrNo},
  };
  if (name == "Default")
    SetDefault(value.AsBoolean());
  else if (name == "Cancel")
    SetCancel(value.AsBoolean());
  else if (name == "ModalResult") {
    if (value.Kind == TFormValue::TKind::Integer) return SetModalResult(value.AsInt()), true;
    for (const auto& [text, result] : results)
      if (value.AsIdentifier() == text) return SetModalResult(result), true;
    throw EReadError(RtlText::SInvalidPropertyValue);
  } else
    return TControl::ReadProperty(name, value, reader);
  return true;
}

// ---- TLabel

void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustSize();
}

void TLabel::ChangeScale(int m, int d) {
  TControl::ChangeScale(m, d);
  AdjustSize();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustSize();
}

bool TLabel::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "AutoSize")
    SetAutoSize(value.AsBoolean());
  else if (name == "WordWrap")
    SetWordWrap(value.AsBoolean());
  else if (name == "Transparent")
    SetTransparent(value.AsBoolean());
  else if (name == "ParentColor" || name == "IsControl")
    value.AsBoolean();
  else
    return TControl::ReadProperty(name, value, reader);
  return true;
}
