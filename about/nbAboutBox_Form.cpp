#include "about/nbAboutBox_Form.h"

#include "about/nbFileVersionInfo.h"
#include "platform/base/Streams.h"
#include "platform/base/Utf8Path.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Picture.h"
#include "platform/resources/Icons.h"

namespace {

constexpr int ProgramIconSize = 64;

// The loaded icon as a graphic of the picture framework; the handle is
// released once its image is taken over.
std::unique_ptr<TIcon> IconFromHandle(HICON handle) {
  struct TRelease {
    HICON Handle;
    ~TRelease() { DestroyIcon(Handle); }
  } release{handle};
  const std::vector<uint8_t> file = IconFileBytes(handle);
  if (file.empty()) return nullptr;
  TByteViewStream stream(file.data(), static_cast<int64_t>(file.size()));
  auto icon = std::make_unique<TIcon>();
  icon->ReadFromStream(stream);
  return icon;
}

}  // namespace

TnbAboutBox::TnbAboutBox(TComponent* owner) : TForm(owner) {
  PublishField("Panel1", Panel1);
  PublishField("ProgramIcon", ProgramIcon);
  PublishField("ProductName", ProductName);
  PublishField("Version", Version);
  PublishField("Copyright", Copyright);
  PublishField("Description", Description);
  PublishField("OKButton", OKButton);
  PublishField("ActionList1", ActionList1);
  PublishField("Action1", Action1);
  PublishField("Action2", Action2);
  PublishMethod("FormCreate", &TnbAboutBox::FormCreate);
  PublishMethod("OKButtonKeyPress", &TnbAboutBox::OKButtonKeyPress);
  PublishMethod("CopyToClipboard", &TnbAboutBox::CopyToClipboard);
  InitFromDescription();
}

// The executable's name as the product name spells it ("ostrane" is
// "Ostrane"); another name as it is.
std::string TnbAboutBox::ProgramName(const std::string& fileName, const std::string& productName) {
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  return !productName.empty() && lower(fileName) == lower(productName) ? productName : fileName;
}

void TnbAboutBox::FormCreate(TObject*) {
  const Tnb_File_Version_Info& info = GetVersionInfo();
  ProductName->SetCaption(info.ProductName());
  Description->SetCaption(info.FileDescription());
  Version->SetCaption("Version " + info.FileVersion());
  Copyright->SetCaption("Copyright - " + info.LegalCopyright());
  const HICON icon(LoadImageA(HInstance(), "MAINICON", IMAGE_ICON, ProgramIconSize, ProgramIconSize, LR_DEFAULTCOLOR));
  if (icon) ProgramIcon->Picture().AdoptGraphic(IconFromHandle(icon));
  SetCaption("About " + ProgramName(Utf8FromPath(PathFromUtf8(Application->ExeName()).stem()), info.ProductName()));
}

void TnbAboutBox::OKButtonKeyPress(TObject*, char&) { SetModalResult(mrOk); }

void TnbAboutBox::CopyToClipboard(TObject*) {
  Clipboard().SetAsText(ProductName->Caption() + " v" + GetVersionInfo().FileVersion() + "\r\n\r\n" +
                        Description->Caption());
}
