#include "app/Ostrane_frm.h"

#include <filesystem>

#include "imagefiles/OpenImages.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Utf8Path.h"
#include "platform/controls/Clipboard.h"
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
}

void TForm1::nbGetWindowsHandleButton1NewBitmap(TObject*, TBitmap* Bitmap) {
  Image1->Picture().Bitmap().CopyFrom(Bitmap);
}

// Bound by the image-file commands.
void TForm1::Save_UIButtonClick(TObject*) { SaveImageFile(*Image1, 100); }

void TForm1::ImageCopy_ActionExecute(TObject*) {
  TBitmap& bitmap = Image1->Picture().Bitmap();
  if (bitmap.Empty()) return;
  Clipboard().Assign(bitmap);
}

void TForm1::ImagePaste_ActionExecute(TObject*) {
  if (Clipboard().HasFormat(CF_BITMAP)) Image1->Picture().Bitmap().CopyFrom(&Clipboard());
}

void TForm1::ImageCopy_ActionUpdate(TObject* Sender) {
  ClassCast<TAction>(Sender).SetEnabled(!Image1->Picture().Bitmap().Empty());
}

void TForm1::ImagePaste_ActionUpdate(TObject* Sender) {
  ClassCast<TAction>(Sender).SetEnabled(Clipboard().HasFormat(CF_BITMAP));
}

// Bound by the image-file commands.
void TForm1::Open_UIButtonClick(TObject*) { OpenImageFile(*Image1); }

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
