#include "Format.h"

#include <cstdio>

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    char conversion = pattern[++i];
    if (conversion == '%') {
      out += '%';
      continue;
    }
    if (next == args.end()) continue;
    const TFormatArg& arg = *next++;
    if (conversion == 'x' && arg.IsNumber()) {
      char hex[32];
      std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(arg.Number()));
      out += hex;
    } else {
      out += arg.Text();
    }
  }
  return out;
}
