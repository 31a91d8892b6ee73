// A form holding only the capture button and an image view, for driving the
// capture from outside: every new bitmap is shown and written as a BMP file.
//   ostrane_capture_host OUTDIR [--no-hide]
// Writes OUTDIR/capture-N.bmp (N from 1) for each new-bitmap event.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "capture/GetWindowsHandleButton.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Picture.h"

namespace {

class THostForm : public TForm {
  OSTRANE_CLASS(THostForm, TForm)
 public:
  explicit THostForm(TComponent* owner) : TForm(owner) {
    SetCaption("Ostrane capture host");
    SetBounds(40, 40, 737, 529);
    View = new TImage(this);
    View->SetParent(this);
    View->SetBounds(0, 48, 729, 447);
    Button = new TnbGetWindowsHandleButton(this);
    Button->SetParent(this);
    Button->SetBounds(480, 8, 105, 25);
    Button->SetCaption("Get Control Image");
    Button->SetOnNewBitmap([this](TObject*, TBitmap* bitmap) { NewBitmap(*bitmap); });
  }

  void NewBitmap(TBitmap& bitmap) {
    View->Picture().Bitmap().CopyFrom(&bitmap);
    ++Count;
    std::string name = OutDir + "/capture-" + std::to_string(Count) + ".bmp";
    View->Picture().Bitmap().SaveToFile(name + ".part");
    std::filesystem::rename(name + ".part", name);
    std::printf("captured %d %dx%d\n", Count, bitmap.Width(), bitmap.Height());
    std::fflush(stdout);
  }

  TImage* View = nullptr;
  TnbGetWindowsHandleButton* Button = nullptr;
  std::string OutDir;
  int Count = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [--no-hide]\n", argv[0]);
    return 2;
  }
  std::string outDir = argv[1];
  bool hide = !(argc > 2 && std::strcmp(argv[2], "--no-hide") == 0);
  TApplicationScope scope(argc, argv);
  RegisterStandardComponents();
  RegisterCaptureComponents();
  Application->Initialize();
  Application->SetTitle("Ostrane capture host");
  THostForm* form = nullptr;
  Application->CreateForm(form);
  form->OutDir = outDir;
  form->Button->SetHideWindow(hide);
  Application->Run();
  UnregisterCaptureComponents();
  UnregisterStandardComponents();
  return 0;
}
