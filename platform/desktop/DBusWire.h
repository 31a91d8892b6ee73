#pragma once
// The few D-Bus messages that switch the desktop's accessibility back,
// made ahead as bytes so that a process forked from a threaded program can
// send them with system calls alone: no allocation, no library, no lock.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A unix socket address of a bus, from an address such as
// "unix:path=/run/user/1000/bus" or "unix:abstract=/tmp/dbus-x,guid=...";
// the first such one of a list.
struct TDBusSocketAddress {
  sockaddr_un Address{};
  socklen_t Length = 0;
};
std::optional<TDBusSocketAddress> ParseDBusUnixAddress(std::string_view address);

// A method call, marshalled little-endian. Signature and body go together:
// the body is marshalled by the functions below.
std::string DBusMethodCall(uint32_t serial, std::string_view destination, std::string_view path,
                           std::string_view interface, std::string_view member, std::string_view signature = {},
                           const std::string& body = {});
// The body of org.freedesktop.DBus.Properties.Set for a boolean property
// (signature "ssv").
std::string DBusSetBooleanBody(std::string_view interface, std::string_view property, bool value);

// What to send: the authentication line (after the leading zero byte) and
// then the messages, each of which gets a reply.
struct TDBusPrepared {
  TDBusSocketAddress Bus;
  std::string Auth;
  std::string Messages;
  int Replies = 0;
};
// The bus's Hello and the call, for the user running this process.
TDBusPrepared PrepareDBusCall(const TDBusSocketAddress& bus, const std::string& call);
// Connects, authenticates, sends and waits for the replies, within the
// time given in milliseconds; whether every reply came. Safe in a forked
// child of a threaded process.
bool SendPreparedDBus(const TDBusPrepared& prepared, int timeoutMs);
