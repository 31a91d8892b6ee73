#pragma once
// Responsiveness as the window manager sees it: _NET_WM_PING sent to a
// window over and over from a thread with a connection of its own, and the
// longest time one waited for its answer.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/gui_support/TestDisplay.h"

namespace GuiTest {

class TPingProbe {
 public:
  // Starts pinging at once, a new ping as soon as the last was answered and
  // the period passed.
  explicit TPingProbe(TWindowId window, std::chrono::milliseconds period = 10ms);
  ~TPingProbe();
  TPingProbe(const TPingProbe&) = delete;
  TPingProbe& operator=(const TPingProbe&) = delete;

  // The longest wait so far, a ping still unanswered counted until now.
  std::chrono::milliseconds LongestWait();
  int Answered() const { return FAnswered; }

 private:
  void Run(TWindowId window, std::chrono::milliseconds period);
  std::atomic<bool> FStop = false;
  std::atomic<int> FAnswered = 0;
  std::mutex FLock;
  std::chrono::steady_clock::duration FLongest{};
  std::chrono::steady_clock::time_point FOutstandingSince{};
  bool FOutstanding = false;
  std::thread FThread;
};

}  // namespace GuiTest
