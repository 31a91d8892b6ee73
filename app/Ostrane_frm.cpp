#include "app/Ostrane_frm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "imagefiles/OpenImages.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Utf8Path.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/graphics/Picture.h"

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  PublishField("Panel1", Panel1);
  PublishField("nbGetWindowsHandleButton1", nbGetWindowsHandleButton1);
  PublishField("Save_UIButton", Save_UIButton);
  PublishField("CopyToClipboard_UIButton", CopyToClipboard_UIButton);
  PublishField("ReadFromClipboard_UIButton", ReadFromClipboard_UIButton);
  PublishField("ActionList1", ActionList1);
  PublishField("ImageCopy_Action1", ImageCopy_Action1);
  PublishField("ImageCopy_Action2", ImageCopy_Action2);
  PublishField("ImagePaste_Action1", ImagePaste_Action1);
  PublishField("ImagePaste_Action2", ImagePaste_Action2);
  PublishField("PopupMenu1", PopupMenu1);
  PublishField("c1", c1);
  PublishField("Paste1", Paste1);
  PublishField("ImageSave_Action", ImageSave_Action);
  PublishField("N1", N1);
  PublishField("ImageSaveAction1", ImageSaveAction1);
  PublishField("N2", N2);
  PublishField("About1", About1);
  PublishField("Action_nbAboutBox1", Action_nbAboutBox1);
  PublishField("Open_UIButton", Open_UIButton);
  PublishField("Image1", Image1);

  PublishMethod("nbGetWindowsHandleButton1NewBitmap", &TForm1::nbGetWindowsHandleButton1NewBitmap);
  PublishMethod("Save_UIButtonClick", &TForm1::Save_UIButtonClick);
  PublishMethod("ImageCopy_ActionExecute", &TForm1::ImageCopy_ActionExecute);
  PublishMethod("ImagePaste_ActionExecute", &TForm1::ImagePaste_ActionExecute);
  PublishMethod("ImageCopy_ActionUpdate", &TForm1::ImageCopy_ActionUpdate);
  PublishMethod("ImagePaste_ActionUpdate", &TForm1::ImagePaste_ActionUpdate);
  PublishMethod("Open_UIButtonClick", &TForm1::Open_UIButtonClick);

  InitFromDescription();
  TakeClientAreaForView();
  AddZoomCommands();
  AddCaptureCommands();
}

// The description aligns the view's panel to the bottom at its designed
// height, which the alignment keeps whatever the window's size; without the
// alignment its stored anchors hold, and the panel takes the client area
// under the buttons through every resize. The window stays wide enough for
// the button row and tall enough for it and a strip of the view.
void TForm1::TakeClientAreaForView() {
  Panel1->SetAlign(TAlign::alNone);
  Panel1->SetAnchors(akLeft | akTop | akRight | akBottom);
  KeepButtonRowWhole();
}

void TForm1::KeepButtonRowWhole() {
  int right = 0;
  for (TControl* button : {static_cast<TControl*>(Open_UIButton), static_cast<TControl*>(Save_UIButton),
                           static_cast<TControl*>(CopyToClipboard_UIButton),
                           static_cast<TControl*>(ReadFromClipboard_UIButton),
                           static_cast<TControl*>(nbGetWindowsHandleButton1)})
    right = std::max(right, button->Left() + button->Width());
  SetMinClientSize(right + Open_UIButton->Left(), Panel1->Top() + 2 * Open_UIButton->Height());
}

void TForm1::nbGetWindowsHandleButton1NewBitmap(TObject*, TBitmap* Bitmap) {
  Image1->Picture().Bitmap().CopyFrom(Bitmap);
  FImageTime = std::time(nullptr);
}

// Moved to a screen of another resolution, the minimum scales with the
// buttons.
void TForm1::ChangeScale(int m, int d) {
  TForm::ChangeScale(m, d);
  if (MinClientWidth() > 0) KeepButtonRowWhole();
}

// Bound by the image-file commands.
void TForm1::Save_UIButtonClick(TObject*) { SaveImageFile(*Image1, 100, FImageTime ? FImageTime : std::time(nullptr)); }

void TForm1::ImageCopy_ActionExecute(TObject*) {
  TBitmap& bitmap = Image1->Picture().Bitmap();
  if (bitmap.Empty()) return;
  Clipboard().Assign(bitmap);
}

void TForm1::ImagePaste_ActionExecute(TObject*) {
  if (!Clipboard().HasFormat(CF_BITMAP)) return;
  Image1->Picture().Bitmap().CopyFrom(&Clipboard());
  FImageTime = std::time(nullptr);
}

void TForm1::ImageCopy_ActionUpdate(TObject* Sender) {
  ClassCast<TAction>(Sender).SetEnabled(!Image1->Picture().Bitmap().Empty());
}

void TForm1::ImagePaste_ActionUpdate(TObject* Sender) {
  ClassCast<TAction>(Sender).SetEnabled(Clipboard().HasFormat(CF_BITMAP));
}

// Bound by the image-file commands.
void TForm1::Open_UIButtonClick(TObject*) {
  OpenImageFile(*Image1);
  FImageTime = std::time(nullptr);
}

// The image's size and the view's zoom, beside the button row:
// "1920 × 1080, 50 %"; nothing while the view is empty.
void TForm1::Image1ViewChange(TObject*) {
  const TImageViewport& viewport = Image1->Viewport();
  std::string text;
  if (viewport.ImageWidth() > 0 && viewport.ImageHeight() > 0)
    text = std::to_string(viewport.ImageWidth()) + " \u00D7 " + std::to_string(viewport.ImageHeight()) + ", " +
           std::to_string(static_cast<int>(std::lround(viewport.Zoom() * 100))) + " %";
  ViewStatus->SetCaption(text);
  // Centred on the button row with the height its text has at this
  // resolution, known only once the caption is set.
  ViewStatus->SetTop(nbGetWindowsHandleButton1->Top() + (nbGetWindowsHandleButton1->Height() - ViewStatus->Height()) / 2);
}

TAction* TForm1::AddViewAction(const std::string& caption, TShortCut shortCut, void (TImage::*command)()) {
  auto* action = new TAction(this);
  action->SetCaption(caption);
  action->SetCategory("Image");
  action->SetShortCut(shortCut);
  action->OnExecute = [this, command](TObject*) { (Image1->*command)(); };
  action->OnUpdate = [this](TObject* sender) { ImageCopy_ActionUpdate(sender); };
  action->SetActionList(ActionList1);
  return action;
}

// Zoom in and out (Ctrl and the main or the keypad's plus and minus keys),
// back to 1:1 (Ctrl+0) and Fit (Ctrl+9), wherever the focus is in the
// window, and in the view's pop-up menu before its About item.
void TForm1::AddZoomCommands() {
  ZoomIn_Action1 = AddViewAction("Zoom In", scCtrl | VK_OEM_PLUS, &TImage::ZoomIn);
  ZoomIn_Action2 = AddViewAction("ZoomIn_Action2", scCtrl | VK_ADD, &TImage::ZoomIn);
  ZoomOut_Action1 = AddViewAction("Zoom Out", scCtrl | VK_OEM_MINUS, &TImage::ZoomOut);
  ZoomOut_Action2 = AddViewAction("ZoomOut_Action2", scCtrl | VK_SUBTRACT, &TImage::ZoomOut);
  ActualSize_Action = AddViewAction("Actual Size", scCtrl | '0', &TImage::ActualSize);
  Fit_Action = AddViewAction("Fit", scCtrl | '9', &TImage::Fit);
  int at = 0;
  while (at < PopupMenu1->Items().Count() && PopupMenu1->Items().Items(at) != N2) ++at;
  for (TAction* action : {static_cast<TAction*>(nullptr), ZoomIn_Action1, ZoomOut_Action1, ActualSize_Action, Fit_Action}) {
    auto* item = new TMenuItem(this);
    if (action)
      item->SetAction(action);
    else
      item->SetCaption("-");
    PopupMenu1->Items().Insert(at++, item);
  }

  ViewStatus = new TLabel(this);
  ViewStatus->SetParent(this);
  const int gap = 2 * Open_UIButton->Left();
  ViewStatus->SetLeft(nbGetWindowsHandleButton1->Left() + nbGetWindowsHandleButton1->Width() + gap);
  Image1->OnViewChange = [this](TObject* sender) { Image1ViewChange(sender); };
  Image1ViewChange(Image1);
}

// After the Save item: a separator, the two delayed captures and the
// pointer's check item, which holds for the running program only.
void TForm1::AddCaptureCommands() {
  int at = 0;
  while (at < PopupMenu1->Items().Count() && PopupMenu1->Items().Items(at) != ImageSaveAction1) ++at;
  ++at;
  auto add = [&](const std::string& caption, TNotifyEvent onClick) {
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    PopupMenu1->Items().Insert(at++, item);
    return item;
  };
  add("-", nullptr);
  CaptureIn3Seconds1 = add("Capture in 3 Seconds", [this](TObject*) {
    nbGetWindowsHandleButton1->CaptureAfter(std::chrono::seconds(3));
  });
  CaptureIn10Seconds1 = add("Capture in 10 Seconds", [this](TObject*) {
    nbGetWindowsHandleButton1->CaptureAfter(std::chrono::seconds(10));
  });
  IncludePointer1 = add("Include Pointer", [this](TObject*) {
    IncludePointer1->SetChecked(!IncludePointer1->Checked());
    nbGetWindowsHandleButton1->SetIncludePointer(IncludePointer1->Checked());
  });
}

void TForm1::OpenStartFile(const std::string& fileName) {
  Show();
  // The dialog hands the command a full path; so does the command line.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(PathFromUtf8(fileName), error);
  try {
    OpenPictureFileNamed(Image1->Picture(), error ? fileName : Utf8FromPath(path));
  } catch (...) {
    Application->HandleException(this);
  }
}
