#pragma once
// Run-time class identity for the component hierarchy: a class name that
// survives at run time, "is of class or derived from", and class references
// that can construct (the PNG codec maps chunk types to classes by name).

#include <memory>
#include <string>
#include <string_view>

class TClassInfo {
 public:
  constexpr TClassInfo(const char* name, const TClassInfo* parent) : FName(name), FParent(parent) {}
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  std::string_view Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  // True for this class and every class derived from it.
  bool InheritsFrom(const TClassInfo& ancestor) const {
    for (const TClassInfo* c = this; c; c = c->FParent)
      if (c == &ancestor) return true;
    return false;
  }

 private:
  const char* FName;
  const TClassInfo* FParent;
};

class TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClass() {
    static const TClassInfo info{"TObject", nullptr};
    return info;
  }
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

// Gives a class its run-time identity; place it first in the class body.
#define OSTRANE_CLASS(Name, Parent)                                  \
 public:                                                             \
  static const TClassInfo& StaticClass() {                           \
    static const TClassInfo info{#Name, &Parent::StaticClass()};     \
    return info;                                                     \
  }                                                                  \
  const TClassInfo& ClassType() const override { return StaticClass(); }

// A class reference ("class of Base") that knows the class and can construct
// an instance of it through its constructor taking Args.
template <class Base, class... Args>
class TClassRef {
 public:
  TClassRef() = default;
  template <class T>
  static TClassRef Of() {
    return TClassRef(&T::StaticClass(), [](Args... args) -> std::unique_ptr<Base> {
      return std::make_unique<T>(std::forward<Args>(args)...);
    });
  }
  explicit operator bool() const { return FInfo != nullptr; }
  const TClassInfo& Info() const { return *FInfo; }
  std::string_view ClassName() const { return FInfo ? FInfo->Name() : std::string_view(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return FInfo && FInfo->InheritsFrom(ancestor); }
  std::unique_ptr<Base> Create(Args... args) const { return FCreate(std::forward<Args>(args)...); }
  friend bool operator==(const TClassRef& a, const TClassRef& b) { return a.FInfo == b.FInfo; }

 private:
  using TFactory = std::unique_ptr<Base> (*)(Args...);
  TClassRef(const TClassInfo* info, TFactory create) : FInfo(info), FCreate(create) {}
  const TClassInfo* FInfo = nullptr;
  TFactory FCreate = nullptr;
};
