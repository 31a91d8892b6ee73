// The wait cursor's watch on Windows, as on X11: the message loop tells the
// watch when it goes to wait for messages and when the wait ends, and a
// thread of the watch's own shows the system's wait cursor once a stretch of
// work has gone on for the delay. The busy thread answers no WM_SETCURSOR
// meanwhile, so the watch sets the cursor itself (Win32Windows.h); the
// program's thread puts the windows' own cursors back at its next wait.

#include "platform/controls/BusyCursor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/controls/win32/Win32Windows.h"

namespace w32 = ostrane::win32;

class TBusyCursorWatch::TImpl {
 public:
  static inline TImpl* Current = nullptr;

  TImpl() : FThread([this] { Watch(); }) {
    Current = this;
    w32::SetWaitObserver([this](bool waiting) { waiting ? AboutToWait() : Awake(); });
  }
  ~TImpl() {
    w32::SetWaitObserver(nullptr);
    Current = nullptr;
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FChanged.notify_one();
    FThread.join();
    RestoreIfShown();
  }
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  void Hold(int change) {
    if (change > 0) Awake();
    std::lock_guard lock(FMutex);
    FHolds += change;
  }

 private:
  // The loop starts work: the watch times it from here.
  void Awake() {
    std::lock_guard lock(FMutex);
    if (FBusy) return;
    FBusy = true;
    ++FGeneration;
    FSince = std::chrono::steady_clock::now();
    if (FParked) FChanged.notify_one();
  }

  void AboutToWait() {
    {
      std::lock_guard lock(FMutex);
      if (FHolds > 0) return;
      FBusy = false;
    }
    // Not woken: the watch sees the stretch ended at its deadline.
    RestoreIfShown();
  }

  // On the program's thread.
  void RestoreIfShown() {
    {
      std::lock_guard lock(FMutex);
      if (!FShown) return;
      FShown = false;
    }
    w32::ShowWaitCursor(false);
  }

  void Watch() {
    std::unique_lock lock(FMutex);
    while (!FStop) {
      if (!FBusy || FShown) {
        FParked = true;
        FChanged.wait(lock);
        FParked = false;
        continue;
      }
      const uint64_t generation = FGeneration;
      FChanged.wait_until(lock, FSince + Delay, [&] { return FStop; });
      if (FStop || !FBusy || FGeneration != generation) continue;
      // Shown under the lock: the program's thread cannot restore between
      // the cursor going up and FShown saying so.
      w32::ShowWaitCursor(true);
      FShown = true;
    }
  }

  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FBusy = false, FShown = false, FStop = false;
  bool FParked = false;
  int FHolds = 0;
  uint64_t FGeneration = 0;
  std::chrono::steady_clock::time_point FSince;
  std::thread FThread;
};

TBusyCursorWatch::TBusyCursorWatch() : FImpl(std::make_unique<TImpl>()) {}
TBusyCursorWatch::~TBusyCursorWatch() = default;

TBusyCursorWatch::THold::THold() {
  if (TImpl::Current) TImpl::Current->Hold(+1);
}

TBusyCursorWatch::THold::~THold() {
  if (TImpl::Current) TImpl::Current->Hold(-1);
}
