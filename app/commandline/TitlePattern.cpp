#include "app/commandline/TitlePattern.h"

#include <cstdint>

namespace {

char32_t Fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself, so any title can be matched.
std::vector<char32_t> Decode(const std::string& text) {
  std::vector<char32_t> result;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = p[i];
    int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool valid = length > 0 && i + length <= n;
    for (int k = 1; valid && k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      c = c << 6 | (p[i + k] & 0x3F);
    }
    if (!valid) {
      result.push_back(b);
      ++i;
      continue;
    }
    result.push_back(c);
    i += length;
  }
  return result;
}

}  // namespace

TTitlePattern::TTitlePattern(const std::string& pattern) : FText(pattern) {
  const std::vector<char32_t> chars = Decode(pattern);
  for (size_t i = 0; i < chars.size(); ++i) {
    TToken token;
    char32_t c = chars[i];
    if (c == '*') {
      token.Kind = TToken::TKind::AnyRun;
    } else if (c == '?') {
      token.Kind = TToken::TKind::AnyOne;
    } else if (c == '\\' && i + 1 < chars.size()) {
      token.Char = chars[++i];
    } else if (c == '[') {
      // A set runs to the next "]" that is not its first member; without
      // one the "[" is an ordinary character.
      size_t j = i + 1;
      bool negated = j < chars.size() && (chars[j] == '!' || chars[j] == '^');
      if (negated) ++j;
      size_t end = j < chars.size() && chars[j] == ']' ? j + 1 : j;
      while (end < chars.size() && chars[end] != ']') ++end;
      if (end >= chars.size()) {
        token.Char = c;
      } else {
        token.Kind = TToken::TKind::Set;
        token.Negated = negated;
        for (size_t k = j; k < end; ++k) {
          if (k + 2 < end && chars[k + 1] == '-') {
            token.Ranges.push_back({chars[k], chars[k + 2]});
            k += 2;
          } else {
            token.Ranges.push_back({chars[k], chars[k]});
          }
        }
        i = end;
      }
    } else {
      token.Char = c;
    }
    FTokens.push_back(std::move(token));
  }
}

bool TTitlePattern::TokenMatches(const TToken& token, char32_t c) const {
  switch (token.Kind) {
    case TToken::TKind::AnyOne:
      return true;
    case TToken::TKind::Literal:
      return Fold(token.Char) == Fold(c);
    case TToken::TKind::Set: {
      bool in = false;
      for (const TRange& r : token.Ranges) {
        char32_t folded = Fold(c);
        in = in || (c >= r.First && c <= r.Last) || (folded >= Fold(r.First) && folded <= Fold(r.Last));
      }
      return in != token.Negated;
    }
    case TToken::TKind::AnyRun:
      break;
  }
  return false;
}

// The usual two-cursor match: on a mismatch go back to the last "*" and let
// it take one character more, so the time stays bounded by the product of
// the two lengths.
bool TTitlePattern::Matches(const std::string& text) const {
  const std::vector<char32_t> chars = Decode(text);
  size_t t = 0, p = 0;
  size_t starToken = SIZE_MAX, starText = 0;
  while (t < chars.size()) {
    if (p < FTokens.size() && FTokens[p].Kind == TToken::TKind::AnyRun) {
      starToken = p++;
      starText = t;
    } else if (p < FTokens.size() && TokenMatches(FTokens[p], chars[t])) {
      ++p;
      ++t;
    } else if (starToken != SIZE_MAX) {
      p = starToken + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < FTokens.size() && FTokens[p].Kind == TToken::TKind::AnyRun) ++p;
  return p == FTokens.size();
}
