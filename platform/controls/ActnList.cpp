#include "platform/controls/ActnList.h"

#include <algorithm>

#include "platform/controls/FormReader.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"

namespace {

struct TKeyName {
  uint8_t Key;
  const char* Name;
};

constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    {VK_OEM_PLUS, "Plus"}, {VK_OEM_MINUS, "Minus"}, {VK_ADD, "Num Plus"}, {VK_SUBTRACT, "Num Minus"},
};

}  // namespace

TShortCut ShortCut(uint8_t key, TShiftState shift) {
  TShortCut result = key;
  if (shift & ssShift) result |= scShift;
  if (shift & ssCtrl) result |= scCtrl;
  if (shift & ssAlt) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, uint8_t& key, TShiftState& shift) {
  key = static_cast<uint8_t>(shortCut & 0xFF);
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

std::string ShortCutToText(TShortCut shortCut) {
  uint8_t key = static_cast<uint8_t>(shortCut & 0xFF);
  std::string name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    name = std::string(1, static_cast<char>(key));
  else if (key >= VK_F1 && key <= VK_F1 + 23)
    name = "F" + std::to_string(key - VK_F1 + 1);
  else
    for (const TKeyName& k : kKeyNames)
      if (k.Key == key) name = k.Name;
  if (name.empty()) return {};
  std::string prefix;
  if (shortCut & scShift) prefix += "Shift+";
  if (shortCut & scCtrl) prefix += "Ctrl+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

// ---- TBasicAction

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() = default;

bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  return Application && Application->DispatchAction(*this, true);
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  return Application && Application->DispatchAction(*this, false);
}

bool TBasicAction::HandlesTarget(TObject*) { return false; }
void TBasicAction::ExecuteTarget(TObject*) {}
void TBasicAction::UpdateTarget(TObject*) {}

void TBasicAction::RegisterClient(TComponent* client) {
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TBasicAction::UnregisterClient(TComponent* client) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

void TBasicAction::Relink(TComponent& client, TBasicAction*& link, TBasicAction* action) {
  if (link) {
    link->UnregisterClient(&client);
    client.RemoveFreeNotification(link);
  }
  link = action;
  if (action) {
    action->RegisterClient(&client);
    client.FreeNotification(action);
  }
}

void TBasicAction::Changed() {
  std::vector<TComponent*> clients = FClients;
  for (TComponent* client : clients) {
    if (auto* control = dynamic_cast<TControl*>(client))
      control->ActionChange(*this);
    else if (auto* item = dynamic_cast<TMenuItem*>(client))
      item->ActionChange(*this);
  }
}

void TBasicAction::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove) UnregisterClient(component);
}

bool TBasicAction::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "OnExecute")
    OnExecute = reader.Method<TNotifyEvent>(value);
  else if (name == "OnUpdate")
    OnUpdate = reader.Method<TNotifyEvent>(value);
  else
    return TComponent::ReadProperty(name, value, reader);
  return true;
}

// ---- TAction

TAction::TAction(TComponent* owner) : TBasicAction(owner) {}

TAction::~TAction() { SetActionList(nullptr); }

void TAction::SetActionList(TActionList* list) {
  if (list == FActionList) return;
  if (FActionList) {
    FActionList->RemoveAction(this);
    RemoveFreeNotification(FActionList);
  }
  FActionList = list;
  if (list) {
    list->AddAction(this);
    FreeNotification(list);
  }
}

void TAction::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  Changed();
}

void TAction::SetShortCut(TShortCut shortCut) {
  if (shortCut == FShortCut) return;
  FShortCut = shortCut;
  Changed();
}

void TAction::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Changed();
}

void TAction::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  Changed();
}

bool TAction::Execute() {
  Update();
  return FEnabled && TBasicAction::Execute();
}

void TAction::SetParentComponent(TComponent* parent) {
  if (auto* list = dynamic_cast<TActionList*>(parent)) SetActionList(list);
}

void TAction::Notification(TComponent* component, TOperation operation) {
  TBasicAction::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FActionList) FActionList = nullptr;
}

bool TAction::ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) {
  if (name == "Category")
    SetCategory(value.AsString());
  else if (name == "Caption")
    SetCaption(value.AsString());
  else if (name == "ShortCut") {
    int64_t stored = value.AsInteger();
    if (stored < 0 || stored > 0xFFFF) throw EReadError(RtlText::SInvalidPropertyValue);
    SetShortCut(static_cast<TShortCut>(stored));
  } else if (name == "Enabled")
    SetEnabled(value.AsBoolean());
  else if (name == "Visible")
    SetVisible(value.AsBoolean());
  else if (name == "Hint" || name == "ImageIndex")
    return true;
  else
    return TBasicAction::ReadProperty(name, value, reader);
  return true;
}

// ---- TActionList

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TActionList::~TActionList() {
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
}

void TActionList::AddAction(TAction* action) {
  if (std::find(FActions.begin(), FActions.end(), action) == FActions.end()) FActions.push_back(action);
}

void TActionList::RemoveAction(TAction* action) {
  FActions.erase(std::remove(FActions.begin(), FActions.end(), action), FActions.end());
}

bool TActionList::IsShortCut(TShortCut shortCut) {
  if (shortCut == scNone) return false;
  for (TAction* action : FActions)
    if (action->ShortCut() == shortCut) return action->HandleShortCut();
  return false;
}

void TActionList::UpdateActions() {
  std::vector<TAction*> actions = FActions;
  for (TAction* action : actions)
    if (std::find(FActions.begin(), FActions.end(), action) != FActions.end()) action->Update();
}

void TActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove)
    std::erase_if(FActions, [component](TAction* action) { return static_cast<TComponent*>(action) == component; });
}
