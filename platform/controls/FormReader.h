#pragma once
// Form descriptions: the text that describes a form (its components with
// their classes, properties, nesting and handler bindings by method name),
// stored with the executable and read when the form is created.
//
//   object Form1: TForm1
//     Caption = 'Ostrane'
//     object Open_UIButton: TButton
//       Left = 8
//       OnClick = Open_UIButtonClick
//     end
//   end
//
// Values: integers, 'strings' (with '' for a quote, #13 character codes and
// + to join pieces), identifiers (True, clBtnFace, a component or method
// name), sets [akLeft, akTop] and lists ( 'line' 'line' ).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/controls/Classes.h"
#include "platform/controls/ControlsText.h"
#include "platform/graphics/Colors.h"

class TForm;

class TFormValue {
 public:
  enum class TKind { Integer, String, Identifier, Set, List };
  TKind Kind = TKind::Integer;
  int64_t Integer = 0;
  std::string Text;                // a string, or an identifier
  std::vector<std::string> Items;  // a set's identifiers
  std::vector<TFormValue> List;    // a list's values

  // EReadError "Invalid property value" for a value of another kind.
  int64_t AsInteger() const;
  int AsInt() const;
  std::string AsString() const;
  bool AsBoolean() const;
  const std::string& AsIdentifier() const;
  const std::vector<std::string>& AsSet() const;
  std::vector<std::string> AsStrings() const;
};

struct TFormProperty {
  std::string Name;  // dotted for nested ones: Font.Height
  TFormValue Value;
  int Line = 0;
};

struct TFormObject {
  std::string Name;
  std::string ClassName;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int Line = 0;
};

// A colour property: a number or a colour name (clBtnFace, clWhite, ...).
TColor IdentToColor(const TFormValue& value);

// Parses a description; EReadError naming the line on malformed text.
TFormObject ParseFormDescription(std::string_view text);

// Creates the components of a description inside a root component (a
// form): each child object becomes a component of its registered class,
// owned by the root and placed in the component it is nested in; properties
// are handed to the component's ReadProperty; references to components and
// methods are resolved after everything is created. Failures are EReadError
// "Error reading Name.Property: reason".
class TReader {
 public:
  explicit TReader(TComponent& root);

  void ReadRoot(const TFormObject& description);

  TComponent& Root() { return FRoot; }
  // A method of the root form of event type E (see TForm::FindMethod).
  template <class E>
  E Method(const TFormValue& value);
  // Sets a component reference once all components exist: the value names a
  // component of the root (or the root itself).
  void Reference(const TFormValue& value, std::function<void(TComponent*)> assign);

 private:
  void ReadObject(const TFormObject& object, TComponent* parent);
  void ReadProperties(TComponent& component, const TFormObject& object);
  TComponent& FRoot;
  std::vector<std::function<void()>> FFixups;
  std::vector<TComponent*> FLoaded;
};

// The descriptions stored with the executable, by their root's class name.
// RegisterFormResource keeps the text (a generated table of the build
// registers each description at start-up).
void RegisterFormResource(std::string_view text);
void UnregisterFormResources();
// EReadError "Resource %s not found" when none is registered.
std::string_view FindFormResource(const std::string& className);

// The platform's own component classes for descriptions: TPanel, TButton,
// TLabel, TImage, TTimer, TActionList, TAction, TPopupMenu, TMenuItem.
void RegisterStandardComponents();
void UnregisterStandardComponents();

#include "platform/controls/Forms.h"

template <class E>
E TReader::Method(const TFormValue& value) {
  return ClassCast<TForm>(FRoot).FindMethod<E>(value.AsIdentifier());
}
