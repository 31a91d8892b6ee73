#pragma once
// The About box: program icon, product name, version, copyright line and a
// description, read from the executable's version information; Ctrl+C and
// Ctrl+Insert copy a summary of them as text.

#include "platform/controls/ActnList.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

class TnbAboutBox : public TForm {
  OSTRANE_CLASS(TnbAboutBox, TForm)
 public:
  // Created from its form description; FormCreate runs on the way.
  explicit TnbAboutBox(TComponent* owner);

  TPanel* Panel1 = nullptr;
  TImage* ProgramIcon = nullptr;
  TLabel* ProductName = nullptr;
  TLabel* Version = nullptr;
  TLabel* Copyright = nullptr;
  TLabel* Description = nullptr;
  TButton* OKButton = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* Action1 = nullptr;
  TAction* Action2 = nullptr;

  void FormCreate(TObject* sender);
  // Any character typed on the OK button closes the box.
  void OKButtonKeyPress(TObject* sender, char& key);
  // "<product> v<file version>", CR LF twice, the description's text.
  void CopyToClipboard(TObject* sender);

 private:
  static std::string ProgramName(const std::string& fileName, const std::string& productName);
};
