#include "platform/desktop/JsonValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Deeper nesting than any compositor's tree needs.
constexpr int MaxDepth = 128;

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// A recursive descent over the text; every step checks the end first.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view text) : FText(text) {}

  bool ReadDocument(TJsonValue& value) {
    if (!ReadValue(value, 0)) return false;
    SkipSpace();
    return FPos == FText.size();
  }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\n' || Peek() == '\r' || Peek() == '\t')) ++FPos;
  }
  bool Take(char c) {
    SkipSpace();
    if (Peek() != c) return false;
    ++FPos;
    return true;
  }
  bool Word(std::string_view word) {
    if (FText.substr(FPos, word.size()) != word) return false;
    FPos += word.size();
    return true;
  }

  bool ReadValue(TJsonValue& value, int depth) {
    if (depth > MaxDepth) return false;
    SkipSpace();
    switch (Peek()) {
      case '{':
        return ReadObject(value, depth);
      case '[':
        return ReadArray(value, depth);
      case '"':
        value.FKind = TJsonValue::TKind::jkString;
        return ReadString(value.FString);
      case 't':
        value.FKind = TJsonValue::TKind::jkBool;
        value.FBool = true;
        return Word("true");
      case 'f':
        value.FKind = TJsonValue::TKind::jkBool;
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return ReadNumber(value);
    }
  }

  bool ReadObject(TJsonValue& value, int depth) {
    value.FKind = TJsonValue::TKind::jkObject;
    ++FPos;
    if (Take('}')) return true;
    do {
      SkipSpace();
      std::string key;
      if (!ReadString(key) || !Take(':')) return false;
      if (!ReadValue(value.FMembers[key], depth + 1)) return false;
    } while (Take(','));
    return Take('}');
  }

  bool ReadArray(TJsonValue& value, int depth) {
    value.FKind = TJsonValue::TKind::jkArray;
    ++FPos;
    if (Take(']')) return true;
    do {
      if (!ReadValue(value.FElements.emplace_back(), depth + 1)) return false;
    } while (Take(','));
    return Take(']');
  }

  bool ReadHex4(uint32_t& code) {
    if (FPos + 4 > FText.size()) return false;
    auto [end, error] = std::from_chars(FText.data() + FPos, FText.data() + FPos + 4, code, 16);
    if (error != std::errc() || end != FText.data() + FPos + 4) return false;
    FPos += 4;
    return true;
  }

  bool ReadEscape(std::string& out) {
    char c = Peek();
    ++FPos;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    uint32_t code = 0;
    if (!ReadHex4(code)) return false;
    if (code >= 0xD800 && code < 0xDC00 && Word("\\u")) {
      uint32_t low = 0;
      if (!ReadHex4(low) || low < 0xDC00 || low >= 0xE000) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
    return true;
  }

  bool ReadString(std::string& out) {
    if (Peek() != '"') return false;
    ++FPos;
    while (!AtEnd()) {
      char c = FText[FPos++];
      if (c == '"') return true;
      if (c == '\\') {
        if (AtEnd() || !ReadEscape(out)) return false;
      } else {
        out += c;
      }
    }
    return false;
  }

  bool ReadNumber(TJsonValue& value) {
    size_t start = FPos;
    while (!AtEnd() && std::string_view("+-0123456789.eE").find(Peek()) != std::string_view::npos) ++FPos;
    if (FPos == start) return false;
    auto [end, error] = std::from_chars(FText.data() + start, FText.data() + FPos, value.FNumber);
    if (error != std::errc() || end != FText.data() + FPos || !std::isfinite(value.FNumber)) return false;
    value.FKind = TJsonValue::TKind::jkNumber;
    return true;
  }

  std::string_view FText;
  size_t FPos = 0;
};

std::optional<TJsonValue> TJsonValue::Parse(std::string_view text) {
  TJsonValue value;
  if (!TJsonReader(text).ReadDocument(value)) return std::nullopt;
  return value;
}

namespace {
const TJsonValue& NullValue() {
  static const TJsonValue null;
  return null;
}
}  // namespace

const TJsonValue& TJsonValue::operator[](const std::string& key) const {
  auto it = FMembers.find(key);
  return it == FMembers.end() ? NullValue() : it->second;
}

const TJsonValue& TJsonValue::operator[](size_t index) const {
  return index < FElements.size() ? FElements[index] : NullValue();
}

int64_t TJsonValue::Integer(int64_t fallback) const {
  if (FKind != TKind::jkNumber) return fallback;
  // Beyond ±2^63 the double has no exact int64_t.
  constexpr double limit = 9.2e18;
  if (FNumber >= limit) return std::numeric_limits<int64_t>::max();
  if (FNumber <= -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(FNumber);
}
