#pragma once
// Pop-up menus and their items.

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ActnList.h"
#include "platform/controls/Classes.h"

class TPopupMenuImpl;

class TMenuItem : public TComponent {
  OSTRANE_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  // "-" makes the item a separator.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  bool IsLine() const { return FCaption == "-"; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut shortCut);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  // A check mark beside the caption.
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);
  // The item takes caption, shortcut, enabled and visible state from its
  // action, and executes it when clicked.
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* action);

  TMenuItem* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(index); }
  void Add(TMenuItem* item);
  // Puts the item before the one at the index (at the end past the last).
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);

  virtual void Click();
  TNotifyEvent OnClick;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;
  void SetParentComponent(TComponent* parent) override;
  // Called by the linked action.
  void ActionChange(TBasicAction& action);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TPopupMenu;
  void Changed();

  std::string FCaption;
  TShortCut FShortCut = scNone;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  TBasicAction* FAction = nullptr;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  class TPopupMenu* FMenu = nullptr;
};

class TPopupMenu : public TComponent {
  OSTRANE_CLASS(TPopupMenu, TComponent)
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // The invisible root whose children are the menu's items.
  TMenuItem& Items() { return *FItems; }
  // Shows the menu with its top-left corner at the screen point.
  void Popup(int x, int y);
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* component) { FPopupComponent = component; }
  TNotifyEvent OnPopup;
  // The menu's window while it is shown (tests), else none.
  HWND Handle() const;

  // Called when an item changed, so the shown menu follows, and when one
  // leaves the menu.
  void ItemsChanged();
  void ItemRemoved(TMenuItem* item);

 private:
  std::unique_ptr<TMenuItem> FItems;
  std::unique_ptr<TPopupMenuImpl> FImpl;
  TComponent* FPopupComponent = nullptr;
};
