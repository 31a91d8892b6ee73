#include "app/ProgramUnits.h"

#include "about/nbAboutBoxAction.h"
#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/FormReader.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Picture.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"
#include "png/PngObject.h"

// Generated from the form descriptions of this program.
void RegisterAppForms();

namespace {

constexpr const char* kPngClipboardType = "image/png";

}  // namespace

TProgramUnits::TProgramUnits() {
  RegisterPlatformGraphicFormats();
  PngCodecStartup();
  TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
  RegisterPngIconReader(ReadPngIconImage);
  RegisterClipboardImageFormat(kPngClipboardType, TGraphicClass::Of<TPNGObject>());
  RegisterStandardComponents();
  RegisterCaptureComponents();
  InitializeAboutBoxUnit();
  RegisterAppForms();
}

TProgramUnits::~TProgramUnits() {
  UnregisterFormResources();
  FinalizeAboutBoxUnit();
  UnregisterCaptureComponents();
  UnregisterStandardComponents();
  UnregisterClipboardImageFormat(kPngClipboardType);
  RegisterPngIconReader(nullptr);
  TIcon::RegisterPngEntryReader(TGraphicClass());
  PngCodecShutdown();
}
