#pragma once
// The self-executing About action: any form can place it in an action
// list; executing it shows the About box modally, with the action's
// description lines and dialog title in place of the defaults when set.

#include <memory>
#include <string>

#include "platform/controls/ActnList.h"

class TAction_nbAboutBox : public TAction {
  OSTRANE_CLASS(TAction_nbAboutBox, TAction)
 public:
  // Shortcut F1, caption "About...", no description, no title.
  explicit TAction_nbAboutBox(TComponent* owner);
  ~TAction_nbAboutBox() override;

  const TStrings& Description() const { return *FDescription; }
  // Copies the lines.
  void SetDescription(const TStrings& lines) { FDescription->CopyFrom(&lines); }
  const std::string& DialogTitle() const { return FDialogTitle; }
  void SetDialogTitle(const std::string& title) { FDialogTitle = title; }

  // Every target will do: the first one offered opens the box.
  bool HandlesTarget(TObject* target) override;
  void ExecuteTarget(TObject* target) override;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

 private:
  std::unique_ptr<TStrings> FDescription;
  std::string FDialogTitle;
};

// The unit's start-up and end: registers the action class for form
// descriptions and the About box's description; the end also releases the
// version information.
void InitializeAboutBoxUnit();
void FinalizeAboutBoxUnit();
