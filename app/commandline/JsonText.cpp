#include "app/commandline/JsonText.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 if none.
size_t SequenceLength(const unsigned char* p, size_t n) {
  unsigned char b = p[0];
  size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > n) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  // No overlong forms, surrogates or code points past U+10FFFF.
  if (length == 2 && b < 0xC2) return 0;
  if (length == 3 && ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] >= 0xA0))) return 0;
  if (length == 4 && ((b == 0xF0 && p[1] < 0x90) || b > 0xF4 || (b == 0xF4 && p[1] >= 0x90))) return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (size_t length = SequenceLength(p + i, text.size() - i); length > 0) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out + "\"";
}
