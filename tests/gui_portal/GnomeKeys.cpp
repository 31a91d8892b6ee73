// Presses keys in a GNOME session as a person would, through the
// compositor's remote-desktop interface (XTest reaches only XWayland
// there). Each argument is a keysym in hexadecimal (ff1b is Escape) or
// wait:MILLISECONDS.
//   ostrane_gnome_keys ff1b wait:300 ff0d

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/desktop/DBusClient.h"

namespace {

constexpr const char* Mutter = "org.gnome.Mutter.RemoteDesktop";
constexpr int CallMs = 5000;

bool Ok(const TDBusReply& reply, const char* what) {
  if (!reply.Ok) std::cerr << "ostrane_gnome_keys: " << what << ": " << reply.ErrorMessage << "\n";
  return reply.Ok;
}

}  // namespace

int main(int argc, char** argv) {
  auto bus = TDBusConnection::OpenSession(CallMs);
  if (!bus) return std::cerr << "ostrane_gnome_keys: no session bus\n", 1;
  TDBusReply created = bus->Call({Mutter, "/org/gnome/Mutter/RemoteDesktop", Mutter, "CreateSession", {}}, CallMs);
  if (!Ok(created, "CreateSession") || created.Values.empty() || !created.Values[0].Text()) return 1;
  // The session lives as long as this connection.
  const std::string session = *created.Values[0].Text();
  const std::string interface = std::string(Mutter) + ".Session";
  if (!Ok(bus->Call({Mutter, session, interface, "Start", {}}, CallMs), "Start")) return 1;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step.starts_with("wait:")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(step.c_str() + 5)));
      continue;
    }
    const auto keysym = uint32_t(std::strtoul(step.c_str(), nullptr, 16));
    for (bool down : {true, false}) {
      TDBusCall key{Mutter, session, interface, "NotifyKeyboardKeysym", {}};
      key.Arguments.UInt32(keysym).Boolean(down);
      if (!Ok(bus->Call(key, CallMs), "NotifyKeyboardKeysym")) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  bus->Call({Mutter, session, interface, "Stop", {}}, CallMs);
  return 0;
}
