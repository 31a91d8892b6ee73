#include "platform/controls/Menus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "platform/controls/ActnList.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/QtBridge.h"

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
    impl.Entries.emplace_back(item, action);
  }
}

}  // namespace

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  if (FAction) FAction->UnregisterClient(this);
  for (TMenuItem* item : FItems) {
    item->FParent = nullptr;
    item->FMenu = nullptr;
  }
  if (FParent) FParent->Remove(this);
}

void TMenuItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  FShortCut = shortCut;
  Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Changed();
}

void TMenuItem::SetVisible(bool visible) {
  FVisible = visible;
  Changed();
}

void TMenuItem::SetAction(TBasicAction* action) {
  if (action == FAction) return;
  TBasicAction::Relink(*this, FAction, action);
  if (action) ActionChange(*action);
}

void TMenuItem::ActionChange(TBasicAction& action) {
  auto* a = dynamic_cast<TAction*>(&action);
  if (!a) return;
  FCaption = a->Caption();
  FShortCut = a->ShortCut();
  FEnabled = a->Enabled();
  FVisible = a->Visible();
  Changed();
}

void TMenuItem::Add(TMenuItem* item) {
  if (item->FParent) item->FParent->Remove(item);
  item->FParent = this;
  item->FMenu = FMenu;
  FItems.push_back(item);
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), item), FItems.end());
  if (FMenu) FMenu->ItemRemoved(item);
  item->FParent = nullptr;
  item->FMenu = nullptr;
  Changed();
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  if (FAction)
    FAction->Execute();
  else if (OnClick)
    OnClick(this);
}

void TMenuItem::Changed() {
  if (FMenu) FMenu->ItemsChanged();
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FAction) FAction = nullptr;
}

void TMenuItem::SetParentComponent(TComponent* parent) {
  if (auto* menu = dynamic_cast<TPopupMenu*>(parent))
    menu->Items().Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(parent))
    item->Add(this);
}

bool TMenuItem::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Caption")
    SetCaption(value.AsString());
  else if (name == "ShortCut")
    SetShortCut(static_cast<TShortCut>(value.AsInteger() & 0xFFFF));
  else if (name == "Enabled")
    SetEnabled(value.AsBoolean());
  else if (name == "Visible")
    SetVisible(value.AsBoolean());
  else if (name == "OnClick")
    OnClick = reader.Method<TNotifyEvent>(value);
  else if (name == "Action")
    reader.Reference(value, [this](TComponent* c) { SetAction(&ClassCast<TBasicAction>(c)); });
  else
    return TComponent::ReadProperty(name, value, reader);
  return true;
}

// ---- TPopupMenu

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
