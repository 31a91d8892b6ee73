#include "platform/controls/Classes.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/FormReader.h"

namespace {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<TComponentClass>& ClassRegistry() {
  static std::vector<TComponentClass> classes;
  return classes;
}

void Erase(std::vector<TComponent*>& list, TComponent* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Those who asked are told first, while this object is still whole.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    Erase(other->FFreeNotifies, this);
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  Erase(FComponents, component);
  component->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : FComponents)
    if (SameText(component->FName, name)) return component;
  return nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* component = FComponents.back();
    RemoveComponent(component);
    delete component;
  }
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(other);
    other->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  Erase(FFreeNotifies, other);
  Erase(other->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

bool TComponent::ReadProperty(const std::string& name, const TFormValue& value, TReader&) {
  if (name != "Tag") return false;
  SetTag(value.AsInt());
  return true;
}

void TComponent::SetParentComponent(TComponent*) {}

// ---- Class registry

void RegisterClass(TComponentClass componentClass) {
  auto& classes = ClassRegistry();
  if (std::find(classes.begin(), classes.end(), componentClass) == classes.end()) classes.push_back(componentClass);
}

void UnregisterClass(TComponentClass componentClass) {
  auto& classes = ClassRegistry();
  classes.erase(std::remove(classes.begin(), classes.end(), componentClass), classes.end());
}

TComponentClass GetClass(const std::string& className) {
  for (const TComponentClass& c : ClassRegistry())
    if (SameText(std::string(c.ClassName()), className)) return c;
  return {};
}

TComponentClass FindClass(const std::string& className) {
  TComponentClass found = GetClass(className);
  if (!found) throw EReadError(Format(RtlText::SClassNotFound, {className}));
  return found;
}

// ---- TStrings

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& line : FLines) text += line + "\r\n";
  return text;
}

void TStrings::CopyFrom(const TPersistent* source) {
  if (auto* strings = dynamic_cast<const TStrings*>(source)) {
    FLines = strings->FLines;
    return;
  }
  TPersistent::CopyFrom(source);
}
