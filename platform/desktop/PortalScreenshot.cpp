#include "platform/desktop/PortalScreenshot.h"

#include <cstdlib>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::chrono::milliseconds PortalWait() {
  const char* text = std::getenv(PortalWaitVariable);
  if (!text || !*text) return PortalWaitDefault;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end || seconds < 1 || seconds > 3600) return PortalWaitDefault;
  return std::chrono::seconds(seconds);
}

std::string PortalRequestPath(const std::string& uniqueName, const std::string& token) {
  // The portal's rule: the sender's name without its colon, dots as underscores.
  std::string sender = uniqueName.starts_with(':') ? uniqueName.substr(1) : uniqueName;
  for (char& c : sender)
    if (c == '.') c = '_';
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

std::optional<std::string> PortalFileFromUri(const std::string& uri) {
  constexpr std::string_view Scheme = "file://";
  if (!uri.starts_with(Scheme)) return std::nullopt;
  std::string rest = uri.substr(Scheme.size());
  // An authority, when there is one, must be this machine.
  if (!rest.starts_with('/')) {
    if (!rest.starts_with("localhost/")) return std::nullopt;
    rest = rest.substr(std::string_view("localhost").size());
  }
  std::string file;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      file += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    const char byte = char(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    file += byte;
    i += 2;
  }
  return file;
}
