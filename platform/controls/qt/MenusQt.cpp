// Pop-up menus on QMenu, rebuilt from the items each time they open.

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "platform/controls/Menus.h"
#include "platform/controls/qt/QtBridge.h"

class TPopupMenuImpl {
 public:
  std::unique_ptr<QMenu> Menu;
  // The shown entries, so changes while the menu is open reach it.
  std::vector<std::pair<TMenuItem*, QPointer<QAction>>> Entries;
};

namespace {

QString ItemText(const TMenuItem& item) {
  QString text = QString::fromStdString(item.Caption());
  std::string shortCut = ShortCutToText(item.ShortCut());
  // QMenu shows the text after a tab right-aligned as the shortcut.
  if (!shortCut.empty()) text += "\t" + QString::fromStdString(shortCut);
  return text;
}

void AddItems(QMenu& menu, TMenuItem& parent, TPopupMenuImpl& impl) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    QAction* action;
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(ItemText(*item));
      AddItems(*sub, *item, impl);
      action = sub->menuAction();
    } else {
      action = menu.addAction(ItemText(*item));
      // Runs after the menu has closed, as a menu command does.
      QObject::connect(
          action, &QAction::triggered, &menu, [item] { ostrane::controls::Guarded(item, [item] { item->Click(); }); },
          Qt::QueuedConnection);
    }
    action->setEnabled(item->Enabled());
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    impl.Entries.emplace_back(item, action);
  }
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), FItems(std::make_unique<TMenuItem>(nullptr)), FImpl(std::make_unique<TPopupMenuImpl>()) {
  FItems->FMenu = this;
}

TPopupMenu::~TPopupMenu() {
  FImpl->Entries.clear();
  FImpl->Menu.reset();
  FItems.reset();
}

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  FImpl->Entries.clear();
  FImpl->Menu = std::make_unique<QMenu>();
  AddItems(*FImpl->Menu, *FItems, *FImpl);
  ostrane::controls::ReleaseMouseCapture();
  FImpl->Menu->popup(QPoint(x, y));
}

void TPopupMenu::ItemsChanged() {
  if (!FImpl || !FImpl->Menu) return;
  for (auto& [item, action] : FImpl->Entries) {
    if (!action) continue;
    action->setEnabled(item->Enabled());
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    if (item->Count() == 0) action->setText(ItemText(*item));
  }
}

void TPopupMenu::ItemRemoved(TMenuItem* item) {
  if (!FImpl) return;
  std::erase_if(FImpl->Entries, [item](const auto& entry) { return entry.first == item; });
  for (int i = 0; i < item->Count(); ++i) ItemRemoved(item->Items(i));
}

HWND TPopupMenu::Handle() const {
  if (!FImpl->Menu || !FImpl->Menu->isVisible()) return HWND();
  return HWND(static_cast<uint64_t>(FImpl->Menu->winId()));
}
