#pragma once
// A client connection to the Wayland compositor ($WAYLAND_DISPLAY) with the
// globals it offers, and waits on it that are bounded: a compositor that
// stops answering makes a call fail instead of hanging it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_interface;

class TWaylandConnection {
 public:
  static constexpr std::chrono::milliseconds ReplyBudget{1000};

  struct TGlobal {
    uint32_t Name;
    std::string Interface;
    uint32_t Version;
  };

  // Null when no compositor can be reached or it sends no globals in time.
  static std::unique_ptr<TWaylandConnection> Open();
  ~TWaylandConnection();
  TWaylandConnection(const TWaylandConnection&) = delete;
  TWaylandConnection& operator=(const TWaylandConnection&) = delete;

  wl_display* Display() const { return FDisplay; }
  const std::vector<TGlobal>& Globals() const { return FGlobals; }
  bool Offers(const std::string& interface) const;
  // Binds the first global of the interface at the lower of its version and
  // the one given (0 none); null when there is none.
  void* Bind(const wl_interface* interface, uint32_t version, uint32_t* bound = nullptr, size_t index = 0);
  // Every global of the interface, bound the same way.
  size_t Count(const std::string& interface) const;

  // Dispatches events until done() holds; false when the budget runs out
  // first or the connection fails.
  bool DispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds budget = ReplyBudget);
  // Sends what is queued and handles the events that have come, without
  // waiting; false when the connection failed.
  bool DispatchAvailable();
  // Waits until the compositor has handled every request sent so far.
  bool Roundtrip(std::chrono::milliseconds budget = ReplyBudget);
  bool Failed() const;

 private:
  TWaylandConnection(wl_display* display);
  static void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

  wl_display* FDisplay;
  wl_registry* FRegistry = nullptr;
  std::vector<TGlobal> FGlobals;
};
