#include "platform/controls/Menus.h"

#include <algorithm>

#include "platform/controls/ActnList.h"
#include "platform/controls/FormReader.h"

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

void TMenuItem::SetChecked(bool checked) {
  if (checked == FChecked) return;
  FChecked = checked;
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

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item->FParent) item->FParent->Remove(item);
  item->FParent = this;
  item->FMenu = FMenu;
  FItems.insert(FItems.begin() + std::clamp(index, 0, Count()), item);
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
