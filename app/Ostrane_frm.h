#pragma once
// The main window: the image view, the buttons across the top, the image
// actions with their shortcuts and the view's pop-up menu. Its layout and
// bindings are in its form description (Ostrane_frm.dfm).

#include <ctime>

#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/ActnList.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"

class TForm1 : public TForm {
  OSTRANE_CLASS(TForm1, TForm)
 public:
  TPanel* Panel1 = nullptr;
  TnbGetWindowsHandleButton* nbGetWindowsHandleButton1 = nullptr;
  TButton* Save_UIButton = nullptr;
  TButton* CopyToClipboard_UIButton = nullptr;
  TButton* ReadFromClipboard_UIButton = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* ImageCopy_Action1 = nullptr;
  TAction* ImageCopy_Action2 = nullptr;
  TAction* ImagePaste_Action1 = nullptr;
  TAction* ImagePaste_Action2 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* c1 = nullptr;
  TMenuItem* Paste1 = nullptr;
  TAction* ImageSave_Action = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* ImageSaveAction1 = nullptr;
  TMenuItem* N2 = nullptr;
  TMenuItem* About1 = nullptr;
  TAction* Action_nbAboutBox1 = nullptr;
  TButton* Open_UIButton = nullptr;
  TImage* Image1 = nullptr;
  // Made by the window itself, beside its description: the view's zoom
  // commands, their pop-up menu items, and the line that shows the image's
  // size and zoom.
  TAction* ZoomIn_Action1 = nullptr;
  TAction* ZoomIn_Action2 = nullptr;
  TAction* ZoomOut_Action1 = nullptr;
  TAction* ZoomOut_Action2 = nullptr;
  TAction* ActualSize_Action = nullptr;
  TAction* Fit_Action = nullptr;
  TLabel* ViewStatus = nullptr;
  // Delayed captures and the pointer in the image, in the pop-up menu.
  TMenuItem* CaptureIn3Seconds1 = nullptr;
  TMenuItem* CaptureIn10Seconds1 = nullptr;
  TMenuItem* IncludePointer1 = nullptr;

  void nbGetWindowsHandleButton1NewBitmap(TObject* Sender, TBitmap* Bitmap);
  void Save_UIButtonClick(TObject* Sender);
  void ImageCopy_ActionExecute(TObject* Sender);
  void ImagePaste_ActionExecute(TObject* Sender);
  void ImageCopy_ActionUpdate(TObject* Sender);
  void ImagePaste_ActionUpdate(TObject* Sender);
  void Open_UIButtonClick(TObject* Sender);
  void Image1ViewChange(TObject* Sender);

  explicit TForm1(TComponent* owner);
  // Shows the window, then opens the file named on the command line as the
  // Open command does with a chosen file, with the same messages.
  void OpenStartFile(const std::string& fileName);

 protected:
  void ChangeScale(int m, int d) override;

 private:
  void TakeClientAreaForView();
  void KeepButtonRowWhole();
  // When the view's image came: captured, pasted or opened.
  std::time_t FImageTime = 0;
  void AddZoomCommands();
  void AddCaptureCommands();
  TAction* AddViewAction(const std::string& caption, TShortCut shortCut, void (TImage::*command)());
};
