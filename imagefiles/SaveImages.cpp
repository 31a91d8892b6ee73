#include "imagefiles/SaveImages.h"

#include <algorithm>

#include "imagefiles/DialogFolder.h"
#include "imagefiles/FileNames.h"
#include "imagefiles/ImageFileUi.h"
#include "imagefiles/SafeSave.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Picture.h"
#include "png/PngObject.h"

void SaveImageFile(TImage& image, int32_t quality, std::time_t imageTime) {
  SavePictureFile(image.Picture(), quality, imageTime);
}

void SavePictureFile(TPicture& picture, int32_t quality, std::time_t imageTime) {
  std::unique_ptr<TSaveDialog> dialog = ImageFileUi().NewSaveDialog();
  dialog->SetDefaultExt(ImageFileDefaultExt);
  dialog->SetFilter(ImageFileFilter);
  dialog->SetOverwritePrompt(true);
  dialog->SetInitialDir(ImageDialogFolder());
  dialog->SetFileName(SuggestedImageName(imageTime));
  while (dialog->Execute()) {
    const std::string chosen = dialog->FileName();
    const std::string fileName =
        ImageFileNameFor(chosen, AppendedExtension(ParseFileFilter(ImageFileFilter), dialog->FilterIndex(), "png"));
    // The dialog asked about the name it returned; a name made here is asked
    // about here, and "No" goes back to the dialog.
    if (fileName == chosen || !FileExists(fileName) || ImageFileUi().ConfirmReplace(fileName)) {
      SavePictureAs(picture, fileName, quality);
      RememberImageFolder(fileName);
      return;
    }
  }
}

std::string ImageFileNameFor(const std::string& fileName, const std::string& extension) {
  if (IsImageFileName(fileName)) return fileName;
  // "name." would become "name..png": the dots the name ends in go.
  std::string stem = fileName;
  while (stem.size() > 1 && stem.back() == '.' && stem[stem.size() - 2] != '/' && stem[stem.size() - 2] != '\\')
    stem.pop_back();
  return stem + "." + extension;
}

void SavePictureAs(TPicture& picture, const std::string& fileName, int32_t quality) {
  const std::string ext = ExtractFileExt(fileName);
  if (SameText(ext, ".bmp")) {
    if (TGraphic* graphic = picture.Graphic()) SaveGraphicToFile(*graphic, fileName);
  } else if (SameText(ext, ".png")) {
    SaveGraphicAsPng(picture.Bitmap(), fileName);
  } else {
    SaveGraphicAsJpeg(picture.Bitmap(), fileName, quality);
  }
}

bool IsImageFileName(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  return SameText(ext, ".bmp") || SameText(ext, ".png") || SameText(ext, ".jpg") || SameText(ext, ".jpeg");
}

void SaveGraphicAsPng(const TGraphic& graphic, const std::string& fileName) {
  if (!SameText(ExtractFileExt(fileName), ".png")) return;
  TPNGObject png;
  png.CopyFrom(&graphic);
  SaveGraphicToFile(png, fileName);
}

void SaveGraphicAsJpeg(const TGraphic& graphic, const std::string& fileName, int32_t quality) {
  const std::string ext = ExtractFileExt(fileName);
  if (!SameText(ext, ".jpg") && !SameText(ext, ".jpeg")) return;
  TJPEGImage jpeg;
  jpeg.CopyFrom(&graphic);
  jpeg.SetCompressionQuality(std::clamp<int32_t>(quality, 50, 100));
  SaveGraphicToFile(jpeg, fileName);
}
