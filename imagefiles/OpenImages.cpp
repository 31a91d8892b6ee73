#include "imagefiles/OpenImages.h"

#include "imagefiles/DialogFolder.h"
#include "imagefiles/FileNames.h"
#include "imagefiles/ImageFileUi.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Exceptions.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngErrors.h"

namespace {

const std::string InvalidFileType = "Invalid file type";
const char* const IncompleteFile = "Incomplete file";

// Whether the registry has a reader for the name's extension.
bool IsRegisteredName(const std::string& fileName) {
  std::string extension = ExtractFileExt(fileName);
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return static_cast<bool>(TPicture::FindGraphicClass(extension));
}

// Loads the file and replaces the view's bitmap by it, drawn over white;
// true when the file held only part of its image (that part is shown). A
// file that holds no image at all is not a valid one.
bool LoadIntoView(const std::string& fileName, TPicture& view) {
  TPicture picture;
  TBitmap bitmap;
  // A graphic that draws itself onto the bitmap while it loads spares its
  // own copy of the pixels and the copy into the bitmap.
  if (picture.LoadFromFileOnto(fileName, bitmap)) {
    view.Bitmap().MoveFrom(bitmap);
    return picture.Graphic()->Incomplete();
  }
  TGraphic& graphic = *picture.Graphic();
  if (graphic.Empty() && graphic.Is<TBitmap>()) throw EInvalidGraphic(RtlText::SInvalidBitmap);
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
  return graphic.Incomplete();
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
  // The reader's own words for what went wrong, under a title of its kind.
  auto failed = [&](const char* title, const Exception& error) {
    ShowErrorBox(title, fileName + joiner + ExceptionDisplayText(error.Message()));
  };
  try {
    if (LoadIntoView(fileName, view))
      ShowErrorBox(IncompleteFile, fileName + joiner + "     is incomplete; the part that could be read is shown");
  } catch (const EInvalidGraphic& error) {
    if (error.Message() == "JPEG error #52")
      ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid JPEG file");
    else if (error.Message() == RtlText::SInvalidBitmap)
      ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid BMP file");
    else
      failed(IsRegisteredName(fileName) ? "Damaged file" : "Unknown file type", error);
  } catch (const EPNGInvalidFileHeader&) {
    ShowErrorBox(InvalidFileType, fileName + joiner + "     is not a valid PNG file");
  } catch (const EFOpenError&) {
    ShowErrorBox("File not found", fileName);
  } catch (const EPngUnexpectedEnd& error) {
    failed(IncompleteFile, error);
  } catch (const EReadError& error) {
    // Stream read errors come from files shorter than their headers.
    failed(IncompleteFile, error);
  } catch (const EOutOfMemory& error) {
    failed("Cannot open file", error);
  } catch (const Exception& error) {
    // The PNG codec's other errors: the file's data is not sound.
    failed("Damaged file", error);
  }
}
