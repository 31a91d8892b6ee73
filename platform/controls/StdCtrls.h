#pragma once
// Push buttons and labels.

#include "platform/controls/Forms.h"

class TButton : public TControl {
  OSTRANE_CLASS(TButton, TControl)
 public:
  explicit TButton(TComponent* owner);

  // Enter / Escape anywhere in the form press the default / cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  // Set on the containing form when the button is clicked.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }

  void SetCaption(const std::string& caption) override;
  // The modal result goes to the form, then the action executes (or, with
  // none, OnClick is raised).
  void Click() override;
  // A button takes only execution and the enabled state from its action.
  void ActionChange(TBasicAction& action) override;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

class TLabel : public TControl {
  OSTRANE_CLASS(TLabel, TControl)
 public:
  explicit TLabel(TComponent* owner);

  void SetCaption(const std::string& caption) override;
  // Sized to its text while set (the default).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  void SetColor(TColor color) override;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;
  void Loaded() override;

 protected:
  void ChangeScale(int m, int d) override;

 private:
  void AdjustSize();
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
};
