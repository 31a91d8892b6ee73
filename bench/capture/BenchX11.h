#pragma once
// The end-to-end capture bench's own view of the X server: the shared-
// memory floor of one screen read, a watcher that pings a window the way a
// window manager does, and a client that receives the clipboard as PNG.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace CaptureBench {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration duration);

// One XShmGetImage of the whole screen into a segment that is attached and
// touched beforehand: the least any reader of the screen can spend.
// Median of the runs, in milliseconds; nothing without MIT-SHM.
std::optional<double> ShmScreenReadMs(int runs);

// A window manager of the least kind on a connection of its own: it maps
// and configures windows as asked and, once told which window to watch,
// sends it _NET_WM_PING 5 ms after each answer, keeping the longest time
// a ping went unanswered. Clients answer pings to the window manager only,
// so it works on a display without one.
class TPingWatcher {
 public:
  TPingWatcher();
  // Whether it could become the window manager.
  bool Managing() const { return FManaging; }
  void Watch(uint64_t window);
  ~TPingWatcher();
  TPingWatcher(const TPingWatcher&) = delete;
  TPingWatcher& operator=(const TPingWatcher&) = delete;
  // The longest wait for an answer since the last reset, also counting a
  // ping still unanswered now; then starts over.
  double TakeLongestMs();
  // Answers seen at all (none: the window does not answer pings).
  int Answers() const { return FAnswers; }

 private:
  void Run();
  std::atomic<uint64_t> FWindow{0};
  std::atomic<bool> FStop{false}, FReady{false}, FManaging{false};
  std::atomic<int64_t> FLongestUs{0};
  std::atomic<int64_t> FOutstandingSinceUs{0};  // 0: nothing outstanding
  std::atomic<int> FAnswers{0};
  std::thread FThread;
};

// A client of its own that empties the clipboard, sees when another client
// takes it, and asks the new owner for image/png.
class TClipboardClient {
 public:
  TClipboardClient();
  ~TClipboardClient();
  TClipboardClient(const TClipboardClient&) = delete;
  TClipboardClient& operator=(const TClipboardClient&) = delete;
  // Leaves the clipboard without owner, so that a later copy shows.
  void ClearClipboard();
  // Waits for another owner, then reads image/png in full (INCR too);
  // the bytes, or nothing when the owner gives none within the timeout.
  std::optional<std::string> ReceivePng(std::chrono::milliseconds timeout);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Resident memory and processor time of a process, from /proc.
int64_t ResidentBytes(int pid);
// Processor time of all its threads so far, in nanoseconds.
int64_t ProcessorNs(int pid);

}  // namespace CaptureBench
