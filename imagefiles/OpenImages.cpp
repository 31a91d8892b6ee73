#include "imagefiles/OpenImages.h"

#include "imagefiles/DialogFolder.h"
#include "imagefiles/ImageFileUi.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Exceptions.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngErrors.h"

namespace {

const std::string InvalidFileType = "Invalid file type";

// Loads the file and replaces the view's bitmap by it, drawn over white.
void LoadIntoView(const std::string& fileName, TPicture& view) {
  TPicture picture;
  TBitmap bitmap;
  // A graphic that draws itself onto the bitmap while it loads spares its
  // own copy of the pixels and the copy into the bitmap.
  if (picture.LoadFromFileOnto(fileName, bitmap)) {
    view.Bitmap().MoveFrom(bitmap);
    return;
  }
  TGraphic& graphic = *picture.Graphic();
  if (graphic.CoversItsRectangle()) {
    // Drawn over entirely: the white would not show.
    bitmap.SetSizeForDrawing(graphic.Width(), graphic.Height());
  } else {
    bitmap.SetHeight(graphic.Height());
    bitmap.SetWidth(graphic.Width());
  }
  if (!bitmap.Empty()) bitmap.Canvas().Draw(0, 0, graphic);
  // The bitmap goes at the end of the command: taking its image is the
  // same as copying it, without a second copy of the pixels.
  view.Bitmap().MoveFrom(bitmap);
}

}  // namespace

void ShowErrorBox(const std::string& title, const std::string& text) { ImageFileUi().ErrorBox(title, text); }

void OpenImageFile(TImage& image) { OpenPictureFile(image.Picture()); }

void OpenPictureFile(TPicture& view) {
  std::unique_ptr<TOpenDialog> dialog = ImageFileUi().NewOpenDialog();
  dialog->SetDefaultExt(ImageFileDefaultExt);
  dialog->SetFilter(ImageFileFilter);
  dialog->SetInitialDir(ImageDialogFolder());
  if (!dialog->Execute()) return;
  RememberImageFolder(dialog->FileName());
  OpenPictureFileNamed(view, dialog->FileName());
}

void OpenPictureFileNamed(TPicture& view, const std::string& fileName) {
  const std::string joiner = "\r\n\r\n";
  try {
    LoadIntoView(fileName, view);
  } catch (const EInvalidGraphic& error) {
    if (error.Message() == "JPEG error #52")
      ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid JPEG file");
    else if (error.Message() == RtlText::SInvalidBitmap)
      ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid BMP file");
    // Any other graphic failure is absorbed: the view keeps its image.
  } catch (const EPNGInvalidFileHeader&) {
    ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid PNG file");
  } catch (const EFOpenError&) {
    ShowErrorBox("File not found", fileName);
  }
}
