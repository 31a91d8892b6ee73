#include "app/ProgramUnits.h"

#include "about/nbAboutBoxAction.h"
#include "capture/GetWindowsHandleButton.h"
#include "platform/clipboard/Clipboard.h"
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
// The clipboard's PNG is made for the next paste, not for keeping: on a 4K
// desktop with a wallpaper level 1 took a tenth of level 7's time for a
// half larger file (bench/capture's clipboard_bench).
constexpr uint8_t kClipboardPngLevel = 1;

}  // namespace

TProgramUnits::TProgramUnits() {
  RegisterPlatformGraphicFormats();
  PngCodecStartup();
  TIcon::RegisterPngEntryReader(TGraphicClass::Of<TPNGObject>());
  RegisterPngIconReader(ReadPngIconImage);
  RegisterClipboardImageFormat(kPngClipboardType, TGraphicClass::Of<TPNGObject>(), [](TGraphic& graphic) {
    static_cast<TPNGObject&>(graphic).SetCompressionLevel(kClipboardPngLevel);
  });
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
