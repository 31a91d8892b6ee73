#include "platform/desktop/DBusWire.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The bus protocol's message format: header field codes and types.
constexpr uint8_t MethodCall = 1, MethodReturn = 2, Error = 3;
constexpr uint8_t FieldPath = 1, FieldInterface = 2, FieldMember = 3, FieldDestination = 6, FieldSignature = 8;
// Any message larger than this is not one of the replies waited for.
constexpr uint32_t MaxMessage = 1 << 20;

class TWire {
 public:
  void Align(size_t n) {
    while (FBytes.size() % n) FBytes.push_back('\0');
  }
  void Byte(uint8_t b) { FBytes.push_back(static_cast<char>(b)); }
  void U32(uint32_t v) {
    Align(4);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void String(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    FBytes.append(s);
    FBytes.push_back('\0');
  }
  void Signature(std::string_view s) {
    Byte(static_cast<uint8_t>(s.size()));
    FBytes.append(s);
    FBytes.push_back('\0');
  }
  // A header field: its code and a variant of a string-like type.
  void Field(uint8_t code, char type, std::string_view value) {
    Align(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    if (type == 'g')
      Signature(value);
    else
      String(value);
  }
  std::string& Bytes() { return FBytes; }

 private:
  std::string FBytes;
};

int Unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An address value with its %XX escapes undone.
std::optional<std::string> Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    int high = Unhex(value[i + 1]), low = Unhex(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<TDBusSocketAddress> ParseOne(std::string_view address) {
  if (!address.starts_with("unix:")) return std::nullopt;
  address.remove_prefix(5);
  while (!address.empty()) {
    size_t comma = address.find(',');
    std::string_view pair = address.substr(0, comma);
    address = comma == std::string_view::npos ? std::string_view() : address.substr(comma + 1);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = pair.substr(0, equals);
    if (key != "path" && key != "abstract") continue;
    auto value = Unescape(pair.substr(equals + 1));
    TDBusSocketAddress result;
    // An abstract name starts with a zero byte and is not terminated.
    const size_t offset = key == "abstract" ? 1 : 0;
    if (!value || value->empty() || value->size() + offset + 1 > sizeof result.Address.sun_path) return std::nullopt;
    result.Address.sun_family = AF_UNIX;
    std::memcpy(result.Address.sun_path + offset, value->data(), value->size());
    result.Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + value->size() + (offset ? 0 : 1));
    return result;
  }
  return std::nullopt;
}

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits for the fd to be ready for the events until the deadline.
bool WaitFor(int fd, short events, long deadline) {
  while (true) {
    long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return (p.revents & events) != 0;
    if (n == 0) return false;
  }
}

bool SendAll(int fd, const char* data, size_t size, long deadline) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

uint32_t ReadU32(const unsigned char* p, bool little) {
  return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Reads messages until as many replies as wanted came; what else comes
// (the bus's signals) is skipped.
bool AwaitReplies(int fd, int wanted, long deadline) {
  unsigned char buffer[4096];
  size_t held = 0;    // bytes of a message's start in the buffer
  uint32_t skip = 0;  // bytes of the current message still to come
  int replies = 0;
  while (replies < wanted) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    size_t size = held + static_cast<size_t>(got), at = 0;
    held = 0;
    while (at < size && replies < wanted) {
      if (skip > 0) {
        size_t n = std::min<size_t>(skip, size - at);
        skip -= static_cast<uint32_t>(n);
        at += n;
        continue;
      }
      if (size - at < 16) {
        std::memmove(buffer, buffer + at, size - at);
        held = size - at;
        break;
      }
      const unsigned char* header = buffer + at;
      const bool little = header[0] == 'l';
      if (!little && header[0] != 'B') return false;
      uint32_t body = ReadU32(header + 4, little), fields = ReadU32(header + 12, little);
      if (body > MaxMessage || fields > MaxMessage) return false;
      if (header[1] == MethodReturn || header[1] == Error) ++replies;
      skip = 16 + ((fields + 7) & ~7u) + body;
    }
  }
  return true;
}

// Reads the server's answer to the authentication: a line starting "OK ".
bool AwaitAuthenticated(int fd, long deadline) {
  char line[512];
  size_t size = 0;
  while (size < sizeof line) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    ssize_t got = read(fd, line + size, sizeof line - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    size += static_cast<size_t>(got);
    if (size >= 2 && line[size - 2] == '\r' && line[size - 1] == '\n')
      return size >= 3 && std::memcmp(line, "OK ", 3) == 0;
  }
  return false;
}

}  // namespace

std::optional<TDBusSocketAddress> ParseDBusUnixAddress(std::string_view address) {
  while (!address.empty()) {
    size_t semicolon = address.find(';');
    if (auto parsed = ParseOne(address.substr(0, semicolon))) return parsed;
    if (semicolon == std::string_view::npos) break;
    address.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

std::string DBusMethodCall(uint32_t serial, std::string_view destination, std::string_view path,
                           std::string_view interface, std::string_view member, std::string_view signature,
                           const std::string& body) {
  TWire fields;
  fields.Field(FieldPath, 'o', path);
  fields.Field(FieldInterface, 's', interface);
  fields.Field(FieldMember, 's', member);
  fields.Field(FieldDestination, 's', destination);
  if (!signature.empty()) fields.Field(FieldSignature, 'g', signature);
  TWire message;
  message.Byte('l');
  message.Byte(MethodCall);
  message.Byte(0);
  message.Byte(1);
  message.U32(static_cast<uint32_t>(body.size()));
  message.U32(serial);
  // The fields start at offset 16, aligned as the array's structures need.
  message.U32(static_cast<uint32_t>(fields.Bytes().size()));
  message.Bytes() += fields.Bytes();
  message.Align(8);
  message.Bytes() += body;
  return std::move(message.Bytes());
}

std::string DBusSetBooleanBody(std::string_view interface, std::string_view property, bool value) {
  TWire body;
  body.String(interface);
  body.String(property);
  body.Signature("b");
  body.U32(value ? 1 : 0);
  return std::move(body.Bytes());
}

TDBusPrepared PrepareDBusCall(const TDBusSocketAddress& bus, const std::string& call) {
  TDBusPrepared prepared;
  prepared.Bus = bus;
  // EXTERNAL authentication names the user by the hexadecimal digits of
  // the decimal user id.
  const std::string uid = std::to_string(getuid());
  static const char Digits[] = "0123456789abcdef";
  prepared.Auth = "AUTH EXTERNAL ";
  for (unsigned char c : uid) {
    prepared.Auth += Digits[c >> 4];
    prepared.Auth += Digits[c & 15];
  }
  prepared.Auth += "\r\n";
  prepared.Messages =
      "BEGIN\r\n" +
      DBusMethodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello") + call;
  prepared.Replies = 2;
  return prepared;
}

bool SendPreparedDBus(const TDBusPrepared& prepared, int timeoutMs) {
  const long deadline = NowMs() + timeoutMs;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool done = false;
  int connected = connect(fd, reinterpret_cast<const sockaddr*>(&prepared.Bus.Address), prepared.Bus.Length);
  if (connected == 0 || (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline))) {
    const char zero = 0;
    done = SendAll(fd, &zero, 1, deadline) && SendAll(fd, prepared.Auth.data(), prepared.Auth.size(), deadline) &&
           AwaitAuthenticated(fd, deadline) &&
           SendAll(fd, prepared.Messages.data(), prepared.Messages.size(), deadline) &&
           AwaitReplies(fd, prepared.Replies, deadline);
  }
  close(fd);
  return done;
}
