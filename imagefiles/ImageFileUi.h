#pragma once
// What the file commands ask of the user: a file dialog and the error box.
// The program uses the platform's dialogs and message box; tests put their
// own in place with SetImageFileUi.

#include <memory>
#include <string>

#include "platform/controls/Dialogs.h"

class TImageFileUi {
 public:
  virtual ~TImageFileUi() = default;
  // A new dialog without owner, not shown yet.
  virtual std::unique_ptr<TOpenDialog> NewOpenDialog();
  virtual std::unique_ptr<TSaveDialog> NewSaveDialog();
  // The application's message box: the text, the title as caption, the
  // error icon and one OK button.
  virtual void ErrorBox(const std::string& title, const std::string& text);
  // The save dialog's question about an existing file, asked when the
  // command changed the chosen name: true for "Yes".
  virtual bool ConfirmReplace(const std::string& fileName);
};

TImageFileUi& ImageFileUi();
// None puts the platform's back.
void SetImageFileUi(TImageFileUi* ui);
