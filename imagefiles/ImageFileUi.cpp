#include "imagefiles/ImageFileUi.h"

#include "platform/controls/Forms.h"

namespace {
TImageFileUi gPlatformUi;
TImageFileUi* gUi = &gPlatformUi;
}  // namespace

std::unique_ptr<TOpenDialog> TImageFileUi::NewOpenDialog() { return std::make_unique<TOpenDialog>(nullptr); }

std::unique_ptr<TSaveDialog> TImageFileUi::NewSaveDialog() { return std::make_unique<TSaveDialog>(nullptr); }

void TImageFileUi::ErrorBox(const std::string& title, const std::string& text) {
  Application->MessageBox(text, title, MB_ICONERROR | MB_OK);
}

bool TImageFileUi::ConfirmReplace(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string shown = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  return Application->MessageBox(shown + " already exists.\nDo you want to replace it?", "Save As",
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

TImageFileUi& ImageFileUi() { return *gUi; }

void SetImageFileUi(TImageFileUi* ui) { gUi = ui ? ui : &gPlatformUi; }
