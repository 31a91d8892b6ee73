#include "platform/controls/FormReader.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/controls/ActnList.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

[[noreturn]] void InvalidValue() { throw EReadError(RtlText::SInvalidPropertyValue); }

// Appends a character code as UTF-8 (descriptions spell non-ASCII
// characters as #nnn).
void AppendCode(std::string& text, unsigned code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class TParser {
 public:
  explicit TParser(std::string_view text) : FText(text) {}

  TFormObject ReadObject() {
    SkipSpace();
    TFormObject object;
    object.Line = FLine;
    std::string keyword = Identifier();
    if (keyword != "object" && keyword != "inherited" && keyword != "inline") Fail("object expected");
    object.Name = Identifier();
    SkipSpace();
    if (Peek() == ':') {
      ++FPos;
      object.ClassName = Identifier();
    } else {
      object.ClassName = object.Name;
      object.Name.clear();
    }
    for (;;) {
      SkipSpace();
      if (AtEnd()) Fail("end expected");
      size_t start = FPos;
      int line = FLine;
      std::string word = Identifier();
      if (word == "end") break;
      if (word == "object" || word == "inherited" || word == "inline") {
        FPos = start;
        FLine = line;
        object.Children.push_back(ReadObject());
        continue;
      }
      SkipSpace();
      if (Peek() != '=') Fail("= expected");
      ++FPos;
      object.Properties.push_back({word, ReadValue(), line});
    }
    return object;
  }

  void ExpectEnd() {
    SkipSpace();
    if (!AtEnd()) Fail("text after the last end");
  }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

  [[noreturn]] void Fail(const char* what) const { throw EReadError(Format(RtlText::SParseError, {what, FLine})); }

  void SkipSpace() {
    while (!AtEnd()) {
      char c = FText[FPos];
      if (c == '\n') ++FLine;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++FPos;
    }
  }

  static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

  std::string Identifier() {
    SkipSpace();
    size_t start = FPos;
    if (AtEnd() || !(std::isalpha(static_cast<unsigned char>(Peek())) || Peek() == '_')) Fail("name expected");
    while (!AtEnd() && IdentChar(FText[FPos])) ++FPos;
    return std::string(FText.substr(start, FPos - start));
  }

  int64_t Number() {
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') negative = FText[FPos++] == '-';
    int base = 10;
    if (Peek() == '$') {
      base = 16;
      ++FPos;
    }
    int64_t value = 0;
    size_t start = FPos;
    while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(Peek()))) {
      char c = Peek();
      if (base == 10 && !std::isdigit(static_cast<unsigned char>(c))) break;
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (value > (INT64_MAX - digit) / base) Fail("number too large");
      value = value * base + digit;
      ++FPos;
    }
    if (FPos == start) Fail("number expected");
    if (!AtEnd() && (IdentChar(Peek()))) Fail("number expected");
    return negative ? -value : value;
  }

  // 'text', #13 and their concatenations, joined across lines by +.
  std::string String() {
    std::string text;
    for (;;) {
      if (Peek() == '\'') {
        ++FPos;
        for (;;) {
          if (AtEnd() || Peek() == '\n') Fail("unterminated string");
          char c = FText[FPos++];
          if (c == '\'') {
            if (Peek() != '\'') break;
            ++FPos;
          }
          text += c;
        }
      } else if (Peek() == '#') {
        ++FPos;
        int64_t code = Number();
        if (code < 0 || code > 0xFFFF) Fail("character code out of range");
        AppendCode(text, static_cast<unsigned>(code));
      } else {
        break;
      }
      size_t save = FPos;
      int line = FLine;
      SkipSpace();
      if (Peek() == '+') {
        ++FPos;
        SkipSpace();
        if (Peek() != '\'' && Peek() != '#') Fail("string expected");
      } else {
        FPos = save;
        FLine = line;
      }
    }
    return text;
  }

  TFormValue ReadValue() {
    SkipSpace();
    TFormValue value;
    char c = Peek();
    if (c == '\'' || c == '#') {
      value.Kind = TFormValue::TKind::String;
      value.Text = String();
    } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      value.Kind = TFormValue::TKind::Integer;
      value.Integer = Number();
    } else if (c == '[') {
      ++FPos;
      value.Kind = TFormValue::TKind::Set;
      SkipSpace();
      while (Peek() != ']') {
        value.Items.push_back(Identifier());
        SkipSpace();
        if (Peek() == ',') {
          ++FPos;
        } else if (Peek() != ']') {
          Fail("] expected");
        }
      }
      ++FPos;
    } else if (c == '(') {
      ++FPos;
      value.Kind = TFormValue::TKind::List;
      for (;;) {
        SkipSpace();
        if (AtEnd()) Fail(") expected");
        if (Peek() == ')') break;
        value.List.push_back(ReadValue());
      }
      ++FPos;
    } else {
      value.Kind = TFormValue::TKind::Identifier;
      value.Text = Identifier();
    }
    return value;
  }

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
};

std::map<std::string, std::string_view>& FormResources() {
  static std::map<std::string, std::string_view> resources;
  return resources;
}

const std::vector<TComponentClass>& StandardClasses() {
  static const std::vector<TComponentClass> classes = {
      TComponentClass::Of<TPanel>(),  TComponentClass::Of<TButton>(),    TComponentClass::Of<TLabel>(),
      TComponentClass::Of<TImage>(),  TComponentClass::Of<TTimer>(),     TComponentClass::Of<TActionList>(),
      TComponentClass::Of<TAction>(), TComponentClass::Of<TPopupMenu>(), TComponentClass::Of<TMenuItem>(),
  };
  return classes;
}

}  // namespace

// ---- TFormValue

int64_t TFormValue::AsInteger() const {
  if (Kind != TKind::Integer) InvalidValue();
  return Integer;
}

int TFormValue::AsInt() const {
  int64_t value = AsInteger();
  if (value < INT32_MIN || value > INT32_MAX) InvalidValue();
  return static_cast<int>(value);
}

std::string TFormValue::AsString() const {
  if (Kind != TKind::String) InvalidValue();
  return Text;
}

bool TFormValue::AsBoolean() const {
  if (Kind == TKind::Identifier) {
    std::string word = Upper(Text);
    if (word == "TRUE") return true;
    if (word == "FALSE") return false;
  }
  InvalidValue();
}

const std::string& TFormValue::AsIdentifier() const {
  if (Kind != TKind::Identifier) InvalidValue();
  return Text;
}

const std::vector<std::string>& TFormValue::AsSet() const {
  if (Kind != TKind::Set) InvalidValue();
  return Items;
}

std::vector<std::string> TFormValue::AsStrings() const {
  if (Kind != TKind::List) InvalidValue();
  std::vector<std::string> lines;
  for (const TFormValue& item : List) lines.push_back(item.AsString());
  return lines;
}

TFormObject ParseFormDescription(std::string_view text) {
  TParser parser(text);
  TFormObject root = parser.ReadObject();
  parser.ExpectEnd();
  return root;
}

// ---- TReader

TReader::TReader(TComponent& root) : FRoot(root) {}

void TReader::ReadRoot(const TFormObject& description) {
  FRoot.FLoading = true;
  try {
    if (!description.Name.empty()) FRoot.SetName(description.Name);
    ReadProperties(FRoot, description);
    for (const TFormObject& child : description.Children) ReadObject(child, &FRoot);
    for (auto& fixup : FFixups) fixup();
  } catch (...) {
    FRoot.FLoading = false;
    for (TComponent* component : FLoaded) component->FLoading = false;
    throw;
  }
  FFixups.clear();
  for (TComponent* component : FLoaded) component->FLoading = false;
  FRoot.FLoading = false;
  for (TComponent* component : FLoaded) component->Loaded();
  FRoot.Loaded();
}

void TReader::ReadObject(const TFormObject& object, TComponent* parent) {
  TComponentClass componentClass = FindClass(object.ClassName);
  if (!object.Name.empty() && FRoot.FindComponent(object.Name))
    throw EReadError(Format("A component named %s already exists", {object.Name}));
  // The root owns the component from here on, whatever fails later.
  TComponent* component = componentClass.Create(&FRoot).release();
  component->FLoading = true;
  FLoaded.push_back(component);
  component->SetName(object.Name);
  if (auto* form = dynamic_cast<TForm*>(&FRoot)) form->BindField(object.Name, component);
  if (parent) component->SetParentComponent(parent);
  ReadProperties(*component, object);
  for (const TFormObject& child : object.Children) ReadObject(child, component);
}

void TReader::ReadProperties(TComponent& component, const TFormObject& object) {
  for (const TFormProperty& property : object.Properties) {
    try {
      if (!component.ReadProperty(property.Name, property.Value, *this))
        throw EReadError(Format(RtlText::SUnknownProperty, {property.Name}));
    } catch (const Exception& error) {
      std::string name = component.Name().empty() ? std::string(component.ClassName()) : component.Name();
      throw EReadError(Format(RtlText::SErrorReading, {name, property.Name, error.Message()}));
    }
  }
}

void TReader::Reference(const TFormValue& value, std::function<void(TComponent*)> assign) {
  std::string name = value.AsIdentifier();
  FFixups.push_back([this, name, assign = std::move(assign)] {
    TComponent* target = Upper(name) == Upper(FRoot.Name()) ? &FRoot : FRoot.FindComponent(name);
    if (!target) throw EReadError(Format(RtlText::SComponentNotFound, {name}));
    assign(target);
  });
}

// ---- Stored descriptions

void RegisterFormResource(std::string_view text) {
  TFormObject root = ParseFormDescription(text);
  FormResources()[Upper(root.ClassName)] = text;
}

void UnregisterFormResources() { FormResources().clear(); }

std::string_view FindFormResource(const std::string& className) {
  auto found = FormResources().find(Upper(className));
  if (found == FormResources().end()) throw EReadError(Format(RtlText::SResNotFound, {className}));
  return found->second;
}

void RegisterStandardComponents() {
  for (const TComponentClass& c : StandardClasses()) RegisterClass(c);
}

void UnregisterStandardComponents() {
  for (const TComponentClass& c : StandardClasses()) UnregisterClass(c);
}

TColor IdentToColor(const TFormValue& value) {
  if (value.Kind == TFormValue::TKind::Integer) return static_cast<TColor>(value.AsInteger());
  static const std::pair<const char*, TColor> names[] = {
      {"clBlack", clBlack},
      {"clMaroon", clMaroon},
      {"clGreen", clGreen},
      {"clNavy", clNavy},
      {"clRed", clRed},
      {"clLime", clLime},
      {"clBlue", clBlue},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clWhite", clWhite},
      {"clNone", clNone},
      {"clDefault", clDefault},
      {"clScrollBar", clScrollBar},
      {"clBackground", clBackground},
      {"clActiveCaption", clActiveCaption},
      {"clInactiveCaption", clInactiveCaption},
      {"clMenu", clMenu},
      {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame},
      {"clMenuText", clMenuText},
      {"clWindowText", clWindowText},
      {"clCaptionText", clCaptionText},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow},
      {"clGrayText", clGrayText},
      {"clBtnText", clBtnText},
      {"clBtnHighlight", clBtnHighlight},
  };
  const std::string& name = value.AsIdentifier();
  for (const auto& [text, color] : names)
    if (name == text) return color;
  InvalidValue();
}
