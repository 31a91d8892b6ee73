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

TImageFileUi& ImageFileUi() { return *gUi; }

void SetImageFileUi(TImageFileUi* ui) { gUi = ui ? ui : &gPlatformUi; }
