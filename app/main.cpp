// The program's start and end: the units start in dependency order, the
// main window is created from its description and the message loop runs;
// everything is shut down in reverse order.

#include "about/nbAboutBoxAction.h"
#include "app/Ostrane_frm.h"
#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Picture.h"
#include "platform/resources/ApplicationIcon.h"
#include "platform/resources/ResourceFile.h"
#include "png/PngCodec.h"
#include "png/PngIconImage.h"
#include "png/PngObject.h"

// Generated from the form descriptions of this program.
void RegisterAppForms();

namespace {

constexpr const char* kPngClipboardType = "image/png";

// The units of the program, started in order and stopped in reverse.
class TUnits {
 public:
  TUnits() {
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
  ~TUnits() {
    UnregisterFormResources();
    FinalizeAboutBoxUnit();
    UnregisterCaptureComponents();
    UnregisterStandardComponents();
    UnregisterClipboardImageFormat(kPngClipboardType);
    RegisterPngIconReader(nullptr);
    TIcon::RegisterPngEntryReader(TGraphicClass());
    PngCodecShutdown();
  }
  TUnits(const TUnits&) = delete;
  TUnits& operator=(const TUnits&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  TApplicationScope scope(argc, argv);
  TUnits units;
  int status = 0;
  try {
    Application->Initialize();
    Application->SetTitle("Ostrane");
    SetApplicationIcon(HInstance(), "MAINICON");
    TForm1* Form1 = nullptr;
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    Application->HandleException(Application);
    status = 1;
  }
  // The forms go before the units they use.
  Application->DestroyComponents();
  return status;
}
