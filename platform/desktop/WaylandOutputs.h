#pragma once
// The outputs of a Wayland compositor with their places in its layout
// (xdg-output), bound on a connection.

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

class TWaylandConnection;
struct wl_output;

struct TWaylandOutput {
  wl_output* Output = nullptr;
  std::string Name;
  RECT Rect{};  // in the layout
  // Device pixels per layout pixel: the current mode's width against the
  // layout's (1.5 on an output at a fractional scale of 1.5).
  double Scale = 1;
};

class TWaylandOutputs {
 public:
  // Empty when the compositor offers no xdg-output or does not answer.
  explicit TWaylandOutputs(TWaylandConnection& connection);
  ~TWaylandOutputs();
  TWaylandOutputs(const TWaylandOutputs&) = delete;
  TWaylandOutputs& operator=(const TWaylandOutputs&) = delete;
  // Stable while the object lives.
  const std::vector<TWaylandOutput>& List() const { return FList; }

  struct TProxy;

 private:
  std::vector<std::unique_ptr<TProxy>> FProxies;
  std::vector<TWaylandOutput> FList;
  void* FManager = nullptr;
};
