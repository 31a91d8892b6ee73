// Pop-up menus through TrackPopupMenu, built from the items each time they
// open; the chosen item runs once the menu has closed, as a menu command does.

#include <algorithm>
#include <map>

#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/win32/Win32Bridge.h"

namespace w32 = ostrane::win32;

class TPopupMenuImpl {
 public:
  // The items of the menu being shown, by command id.
  std::map<unsigned, TMenuItem*> Items;
};

namespace {

std::string ItemText(const TMenuItem& item) {
  std::string text = item.Caption();
  std::string shortCut = ShortCutToText(item.ShortCut());
  // The text after a tab is shown right-aligned as the shortcut.
  if (!shortCut.empty()) text += "\t" + shortCut;
  return text;
}

std::vector<w32::TMenuEntry> Entries(TMenuItem& parent, TPopupMenuImpl& impl) {
  std::vector<w32::TMenuEntry> entries;
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!item->Visible()) continue;
    w32::TMenuEntry entry;
    entry.Text = item->IsLine() ? "-" : ItemText(*item);
    entry.Enabled = item->Enabled();
    entry.Checked = item->Checked();
    if (item->Count() > 0) {
      entry.Children = Entries(*item, impl);
    } else if (!item->IsLine()) {
      entry.Id = static_cast<unsigned>(impl.Items.size() + 1);
      impl.Items[entry.Id] = item;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), FItems(std::make_unique<TMenuItem>(nullptr)), FImpl(std::make_unique<TPopupMenuImpl>()) {
  FItems->FMenu = this;
}

TPopupMenu::~TPopupMenu() {
  FImpl->Items.clear();
  FItems.reset();
}

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  FImpl->Items.clear();
  std::vector<w32::TMenuEntry> entries = Entries(*FItems, *FImpl);
  ostrane::controls::ReleaseMouseCapture();
  const unsigned chosen = w32::TrackMenu(ostrane::controls::DialogOwner(), entries, x, y);
  auto found = FImpl->Items.find(chosen);
  TMenuItem* item = found == FImpl->Items.end() ? nullptr : found->second;
  FImpl->Items.clear();
  if (item) ostrane::controls::Guarded(item, [item] { item->Click(); });
}

// The shown menu is the system's and modal: it keeps what it was built with.
void TPopupMenu::ItemsChanged() {}

void TPopupMenu::ItemRemoved(TMenuItem* item) {
  if (!FImpl) return;
  std::erase_if(FImpl->Items, [item](const auto& entry) { return entry.second == item; });
  for (int i = 0; i < item->Count(); ++i) ItemRemoved(item->Items(i));
}

HWND TPopupMenu::Handle() const { return HWND(w32::TrackedMenuWindow()); }
