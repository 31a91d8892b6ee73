#pragma once
// The timing behind the wait cursor (BusyCursor.h), the same on every
// system: the event loop says when it wakes and when it is about to wait
// again, and a thread of the stretch's own shows the cursor once a stretch
// of work between two waits has lasted the delay. What showing and
// restoring mean is the backend's (TCursor).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TBusyStretch {
 public:
  class TCursor {
   public:
    // On the program's thread, under the lock, as a stretch starts.
    virtual void StretchStarted() {}
    // On the watch's thread, with the lock held; may let go of it for the
    // while, but holds it again on return.
    virtual void Show(std::unique_lock<std::mutex>& lock) = 0;
    // On the program's thread.
    virtual void Restore() = 0;
    // On the watch's thread, with the lock held: the stretch ended while
    // Show had let go of the lock, and the program's thread is to restore
    // at once.
    virtual void RestoreSoon() {}

   protected:
    ~TCursor() = default;
  };

  // Starts the watch's thread.
  TBusyStretch(std::chrono::milliseconds delay, TCursor& cursor);
  ~TBusyStretch();
  TBusyStretch(const TBusyStretch&) = delete;
  TBusyStretch& operator=(const TBusyStretch&) = delete;

  // The program's thread starts work: the stretch is timed from here.
  void Awake();
  // The program's thread is about to wait: the stretch ends, unless held.
  void AboutToWait();
  // While holds are counted, waits do not end the stretch; a hold starts
  // one if none runs.
  void Hold(int change);
  // Whether a stretch runs, read without the lock.
  bool Busy() const { return FBusyFlag.load(std::memory_order_relaxed); }
  // On the program's thread.
  void RestoreIfShown();
  // Ends the watch's thread and restores the cursor if shown; on the
  // program's thread, before what TCursor uses goes.
  void Stop();

 private:
  void Watch();

  const std::chrono::milliseconds FDelay;
  TCursor& FCursor;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FBusy = false, FShown = false, FStop = false;
  bool FParked = false;  // the watch waits for a stretch to start
  std::atomic<bool> FBusyFlag = false;
  int FHolds = 0;
  uint64_t FGeneration = 0;
  std::chrono::steady_clock::time_point FSince;
  std::thread FThread;
};
