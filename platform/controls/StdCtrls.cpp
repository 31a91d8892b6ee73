#include "platform/controls/StdCtrls.h"

#include <QLabel>
#include <QPushButton>

#include "platform/controls/ActnList.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/QtBridge.h"

namespace {

QPushButton& ButtonWidget(const TControl& control) { return static_cast<QPushButton&>(*control.Impl().Widget()); }
QLabel& LabelWidget(const TControl& control) { return static_cast<QLabel&>(*control.Impl().Widget()); }

}  // namespace

// ---- TButton

TButton::TButton(TComponent* owner)
    : TControl(owner, std::make_unique<TControlImpl>(*this, new TBridge<QPushButton>())) {
  QPushButton& button = ButtonWidget(*this);
  button.setAutoDefault(false);
  button.resize(75, 25);
  SetTabStop(true);
  QObject::connect(&button, &QPushButton::clicked, &button,
                   [this] { ostrane::controls::Guarded(this, [this] { Click(); }); });
}

void TButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  ButtonWidget(*this).setText(QString::fromStdString(caption));
}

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

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<TControlImpl>(*this, new TBridge<QLabel>())) {
  QLabel& label = LabelWidget(*this);
  label.setTextFormat(Qt::PlainText);
  label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label.resize(65, 13);
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  LabelWidget(*this).setText(QString::fromStdString(caption));
  AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustSize();
}

void TLabel::SetWordWrap(bool value) {
  FWordWrap = value;
  LabelWidget(*this).setWordWrap(value);
  AdjustSize();
}

void TLabel::SetTransparent(bool value) {
  FTransparent = value;
  LabelWidget(*this).setAutoFillBackground(!value && Color() != clBtnFace);
}

void TLabel::SetColor(TColor color) {
  TControl::SetColor(color);
  LabelWidget(*this).setAutoFillBackground(!FTransparent && color != clBtnFace);
}

void TLabel::AdjustSize() {
  if (!FAutoSize || Loading()) return;
  QLabel& label = LabelWidget(*this);
  if (FWordWrap)
    label.resize(label.width(), label.heightForWidth(label.width()));
  else
    label.resize(label.sizeHint());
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
