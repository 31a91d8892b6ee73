#pragma once
// The countdown of a delayed capture: the seconds left, shown in a corner
// of the monitor under the pointer, on top of every window and taking no
// input, from a thread of its own. Escape pressed anywhere meanwhile
// cancels it. Its window is gone from the screen once it is done, so a
// capture after it never shows it.

#include <chrono>
#include <memory>
#include <thread>

struct TCountdownState;

class TCountdown {
 public:
  // Counts down from length at once; with shown false nothing shows but
  // Escape still cancels.
  TCountdown(std::chrono::milliseconds length, bool shown);
  ~TCountdown();
  TCountdown(const TCountdown&) = delete;
  TCountdown& operator=(const TCountdown&) = delete;

  // The time is up or Escape was pressed; the window is gone then.
  bool Done() const;
  bool Cancelled() const;
  // Waits until done; false when cancelled.
  bool Wait();

 private:
  std::unique_ptr<TCountdownState> FState;
  std::thread FThread;
};
