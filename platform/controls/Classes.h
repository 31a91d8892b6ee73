#pragma once
// Components: ownership by an owner component, names, notification when a
// referenced component goes away, the class registry the form reader uses,
// and the string list of published properties.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ClassInfo.h"
#include "platform/graphics/Graphic.h"

class TComponent;
class TFormValue;
class TReader;

using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  OSTRANE_CLASS(TComponent, TPersistent)
 public:
  // The owner, when given, takes ownership: it releases this component in
  // its destructor, later-created components first.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(index); }
  // The owned component of that name (ASCII case ignored), or none.
  TComponent* FindComponent(const std::string& name) const;
  // Releases every owned component, later-created ones first.
  void DestroyComponents();

  // Asks to be told (Notification with opRemove) when other is destroyed;
  // the relation goes both ways and ends with either side.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

  // The form reader: a property of this component's description; false
  // when the class has no such property. Descendants handle theirs and hand
  // the rest to the inherited version.
  virtual bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader);
  // The reader places a component read inside another one's description
  // (a control into its parent, an action into its list, a menu item into
  // its menu).
  virtual void SetParentComponent(TComponent* parent);
  // After all components of a description and their references are read.
  virtual void Loaded() {}
  bool Loading() const { return FLoading; }

 protected:
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  friend class TReader;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* FOwner = nullptr;
  std::string FName;
  int FTag = 0;
  bool FLoading = false;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

// "class of TComponent": constructs with the owner.
using TComponentClass = TClassRef<TComponent, TComponent*>;

// The classes the form reader can create, by class name. Filled by
// explicit start-up functions (RegisterStandardComponents for the
// platform's own, and one per unit that adds component classes).
void RegisterClass(TComponentClass componentClass);
void UnregisterClass(TComponentClass componentClass);
// The registered class of that name (ASCII case ignored), or none.
TComponentClass GetClass(const std::string& className);
// As GetClass, but EReadError "Class %s not found" when there is none.
TComponentClass FindClass(const std::string& className);

// An ordered list of text lines.
class TStrings : public TPersistent {
  OSTRANE_CLASS(TStrings, TPersistent)
 public:
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& Strings(int index) const { return FLines.at(index); }
  const std::string& operator[](int index) const { return FLines.at(index); }
  void Add(const std::string& line) { FLines.push_back(line); }
  void Clear() { FLines.clear(); }
  const std::vector<std::string>& Lines() const { return FLines; }
  void SetLines(std::vector<std::string> lines) { FLines = std::move(lines); }
  // Every line followed by the line break (CR LF).
  std::string Text() const;

  void CopyFrom(const TPersistent* source) override;

 private:
  std::vector<std::string> FLines;
};
using TStringList = TStrings;
