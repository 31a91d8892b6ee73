#pragma once
// Actions and action lists: commands with a caption, a shortcut and an
// enabled state that flows to every linked control and menu item; updated at
// idle time, executed by their controls, menu items and shortcuts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/Classes.h"
#include "platform/controls/Controls.h"

class TActionList;

// A stored shortcut: the virtual-key code in the low byte plus scShift,
// scCtrl and scAlt.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Virtual-key codes the shortcuts use.
inline constexpr uint8_t VK_BACK = 0x08;
inline constexpr uint8_t VK_TAB = 0x09;
inline constexpr uint8_t VK_RETURN = 0x0D;
inline constexpr uint8_t VK_ESCAPE = 0x1B;
inline constexpr uint8_t VK_SPACE = 0x20;
inline constexpr uint8_t VK_PRIOR = 0x21;
inline constexpr uint8_t VK_NEXT = 0x22;
inline constexpr uint8_t VK_END = 0x23;
inline constexpr uint8_t VK_HOME = 0x24;
inline constexpr uint8_t VK_LEFT = 0x25;
inline constexpr uint8_t VK_UP = 0x26;
inline constexpr uint8_t VK_RIGHT = 0x27;
inline constexpr uint8_t VK_DOWN = 0x28;
inline constexpr uint8_t VK_INSERT = 0x2D;
inline constexpr uint8_t VK_DELETE = 0x2E;
inline constexpr uint8_t VK_ADD = 0x6B;       // the keypad's
inline constexpr uint8_t VK_SUBTRACT = 0x6D;  // the keypad's
inline constexpr uint8_t VK_OEM_PLUS = 0xBB;  // the main "=" / "+" key
inline constexpr uint8_t VK_OEM_MINUS = 0xBD;
inline constexpr uint8_t VK_F1 = 0x70;
inline constexpr uint8_t VK_F12 = 0x7B;

// The stored value of a key with the shift flags (ssShift, ssCtrl, ssAlt).
TShortCut ShortCut(uint8_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, uint8_t& key, TShiftState& shift);
// As a menu shows it: "Ctrl+C", "Ctrl+Ins", "Shift+Ins", "F1"; empty for none.
std::string ShortCutToText(TShortCut shortCut);

class TBasicAction : public TComponent {
  OSTRANE_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* owner);
  ~TBasicAction() override;

  // OnExecute when assigned, otherwise the action is offered to the focused
  // control, the active form and the main form (HandlesTarget /
  // ExecuteTarget); true when someone executed it.
  virtual bool Execute();
  // OnUpdate when assigned, otherwise offered to the targets as above.
  virtual bool Update();
  virtual bool HandlesTarget(TObject* target);
  virtual void ExecuteTarget(TObject* target);
  virtual void UpdateTarget(TObject* target);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // Controls and menu items linked to the action; told by Changed.
  void RegisterClient(TComponent* client);
  void UnregisterClient(TComponent* client);
  // Moves a client's link from the action it has to another (or none),
  // with the free notifications that keep both sides safe.
  static void Relink(TComponent& client, TBasicAction*& link, TBasicAction* action);
  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

 protected:
  // Tells every linked client that the state changed.
  void Changed();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::vector<TComponent*> FClients;
};

class TAction : public TBasicAction {
  OSTRANE_CLASS(TAction, TBasicAction)
 public:
  explicit TAction(TComponent* owner);
  ~TAction() override;

  TActionList* ActionList() const { return FActionList; }
  void SetActionList(TActionList* list);
  const std::string& Category() const { return FCategory; }
  void SetCategory(const std::string& category) { FCategory = category; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut shortCut);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

  // Updates first and executes only when enabled.
  bool Execute() override;
  // A shortcut of this action was pressed: execute; true when executed.
  bool HandleShortCut() { return Execute(); }

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;
  void SetParentComponent(TComponent* parent) override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TActionList* FActionList = nullptr;
  std::string FCategory;
  std::string FCaption;
  TShortCut FShortCut = scNone;
  bool FEnabled = true;
  bool FVisible = true;
};

class TActionList : public TComponent {
  OSTRANE_CLASS(TActionList, TComponent)
 public:
  explicit TActionList(TComponent* owner);
  ~TActionList() override;

  int ActionCount() const { return static_cast<int>(FActions.size()); }
  TAction* Actions(int index) const { return FActions.at(index); }
  void AddAction(TAction* action);
  void RemoveAction(TAction* action);
  // Executes the first action with the shortcut; true when one took it.
  bool IsShortCut(TShortCut shortCut);
  // Every action updates itself.
  void UpdateActions();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::vector<TAction*> FActions;
};
