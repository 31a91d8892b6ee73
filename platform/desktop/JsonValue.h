#pragma once
// JSON as compositors answer over their IPC sockets, read into a tree.
// The text comes from another program: nesting and size are bounded and
// anything malformed reads as nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TJsonValue {
 public:
  enum class TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };

  // The value the whole text holds; nothing when the text is no JSON.
  static std::optional<TJsonValue> Parse(std::string_view text);

  TKind Kind() const { return FKind; }
  // The member of an object or the element of an array; a null value for
  // none, so look-ups chain.
  const TJsonValue& operator[](const std::string& key) const;
  const TJsonValue& operator[](size_t index) const;
  const std::vector<TJsonValue>& Elements() const { return FElements; }
  bool IsNull() const { return FKind == TKind::jkNull; }
  bool Bool(bool fallback = false) const { return FKind == TKind::jkBool ? FBool : fallback; }
  double Number(double fallback = 0) const { return FKind == TKind::jkNumber ? FNumber : fallback; }
  // A number as an integer, clamped to the range of int64_t.
  int64_t Integer(int64_t fallback = 0) const;
  const std::string& String() const { return FString; }

 private:
  friend class TJsonReader;
  TKind FKind = TKind::jkNull;
  bool FBool = false;
  double FNumber = 0;
  std::string FString;
  std::vector<TJsonValue> FElements;
  std::map<std::string, TJsonValue> FMembers;
};
