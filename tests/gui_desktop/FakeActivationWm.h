#pragma once
// Plays a window manager that announces _NET_ACTIVE_WINDOW and catches the
// activation requests sent to it, for a display without a real one. X11
// stays in the .cpp.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class TFakeActivationWm {
 public:
  struct TRequest {
    uint64_t Window = 0;
    long Source = 0;
    uint64_t Time = 0;
  };
  TFakeActivationWm();
  ~TFakeActivationWm();
  // The server's present time.
  uint64_t ServerTime();
  std::optional<TRequest> WaitForRequest(std::chrono::milliseconds timeout);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
