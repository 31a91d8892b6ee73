#include "platform/desktop/WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>

namespace {
using TClock = std::chrono::steady_clock;
}

TWaylandConnection::TWaylandConnection(wl_display* display) : FDisplay(display) {}

TWaylandConnection::~TWaylandConnection() {
  if (FRegistry) wl_registry_destroy(FRegistry);
  wl_display_disconnect(FDisplay);
}

void TWaylandConnection::OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  static_cast<TWaylandConnection*>(data)->FGlobals.push_back({name, interface, version});
}

std::unique_ptr<TWaylandConnection> TWaylandConnection::Open() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<TWaylandConnection> connection(new TWaylandConnection(display));
  static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
  connection->FRegistry = wl_display_get_registry(display);
  wl_registry_add_listener(connection->FRegistry, &listener, connection.get());
  if (!connection->Roundtrip()) return nullptr;
  return connection;
}

bool TWaylandConnection::Offers(const std::string& interface) const { return Count(interface) > 0; }

size_t TWaylandConnection::Count(const std::string& interface) const {
  return std::count_if(FGlobals.begin(), FGlobals.end(), [&](const TGlobal& g) { return g.Interface == interface; });
}

void* TWaylandConnection::Bind(const wl_interface* interface, uint32_t version, uint32_t* bound, size_t index) {
  for (const TGlobal& global : FGlobals) {
    if (global.Interface != interface->name || index-- > 0) continue;
    uint32_t chosen = std::min(global.Version, version);
    if (bound) *bound = chosen;
    return wl_registry_bind(FRegistry, global.Name, interface, chosen);
  }
  return nullptr;
}

bool TWaylandConnection::Failed() const { return wl_display_get_error(FDisplay) != 0; }

bool TWaylandConnection::DispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds budget) {
  auto deadline = TClock::now() + budget;
  while (!done()) {
    if (Failed()) return false;
    while (wl_display_prepare_read(FDisplay) != 0)
      if (wl_display_dispatch_pending(FDisplay) < 0) return false;
    if (done()) {
      wl_display_cancel_read(FDisplay);
      return true;
    }
    wl_display_flush(FDisplay);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    pollfd p{wl_display_get_fd(FDisplay), POLLIN, 0};
    int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(FDisplay);
      if (ready < 0 && errno == EINTR) continue;
      return false;
    }
    if (wl_display_read_events(FDisplay) < 0 || wl_display_dispatch_pending(FDisplay) < 0) return false;
  }
  return true;
}

bool TWaylandConnection::DispatchAvailable() {
  while (wl_display_prepare_read(FDisplay) != 0)
    if (wl_display_dispatch_pending(FDisplay) < 0) return false;
  wl_display_flush(FDisplay);
  pollfd p{wl_display_get_fd(FDisplay), POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) {
    wl_display_cancel_read(FDisplay);
    return !Failed();
  }
  return wl_display_read_events(FDisplay) >= 0 && wl_display_dispatch_pending(FDisplay) >= 0;
}

bool TWaylandConnection::Roundtrip(std::chrono::milliseconds budget) {
  bool done = false;
  wl_callback* callback = wl_display_sync(FDisplay);
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(callback, &listener, &done);
  bool ok = DispatchUntil([&] { return done; }, budget);
  // Destroyed, a callback that never fired gets no event later.
  wl_callback_destroy(callback);
  return ok;
}
