// Push buttons and labels on Qt widgets.

#include <QLabel>
#include <QPushButton>

#include "platform/controls/qt/QtBridge.h"
#include "platform/controls/StdCtrls.h"

namespace {

QPushButton& ButtonWidget(const TControl& control) { return static_cast<QPushButton&>(*control.Impl().Widget()); }
QLabel& LabelWidget(const TControl& control) { return static_cast<QLabel&>(*control.Impl().Widget()); }

}  // namespace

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
