#pragma once
// The wildcard patterns of the command line, matched against a whole
// window title or control name: "*" any run of characters, "?" one
// character, "[abc]", "[a-z]" and "[!abc]" one of (or none of) a set,
// "\" before a character takes it literally. Characters are UTF-8 code
// points; the ASCII letters A to Z match regardless of case.

#include <string>
#include <vector>

class TTitlePattern {
 public:
  explicit TTitlePattern(const std::string& pattern);
  bool Matches(const std::string& text) const;
  const std::string& Text() const { return FText; }

 private:
  struct TRange {
    char32_t First, Last;
  };
  struct TToken {
    enum class TKind { Literal, AnyOne, AnyRun, Set } Kind = TKind::Literal;
    char32_t Char = 0;
    bool Negated = false;
    std::vector<TRange> Ranges;
  };
  bool TokenMatches(const TToken& token, char32_t c) const;

  std::string FText;
  std::vector<TToken> FTokens;
};
