#include "platform/controls/BusyStretch.h"

TBusyStretch::TBusyStretch(std::chrono::milliseconds delay, TCursor& cursor)
    : FDelay(delay), FCursor(cursor), FThread([this] { Watch(); }) {}

TBusyStretch::~TBusyStretch() { Stop(); }

void TBusyStretch::Stop() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FChanged.notify_one();
  FThread.join();
  RestoreIfShown();
}

void TBusyStretch::Awake() {
  std::lock_guard lock(FMutex);
  if (FBusy) return;
  FBusy = true;
  FBusyFlag.store(true, std::memory_order_relaxed);
  ++FGeneration;
  FSince = std::chrono::steady_clock::now();
  FCursor.StretchStarted();
  // A watch already timing a stretch finds this one at its deadline.
  if (FParked) FChanged.notify_one();
}

void TBusyStretch::AboutToWait() {
  {
    std::lock_guard lock(FMutex);
    if (FHolds > 0) return;
    FBusy = false;
    FBusyFlag.store(false, std::memory_order_relaxed);
  }
  // Not woken: the watch sees the stretch ended at its deadline, so the
  // loop's every wake-up (a ping, a pointer motion) costs no thread switch.
  RestoreIfShown();
}

void TBusyStretch::Hold(int change) {
  if (change > 0) Awake();
  std::lock_guard lock(FMutex);
  FHolds += change;
}

void TBusyStretch::RestoreIfShown() {
  {
    std::lock_guard lock(FMutex);
    if (!FShown) return;
    FShown = false;
  }
  FCursor.Restore();
}

void TBusyStretch::Watch() {
  std::unique_lock lock(FMutex);
  while (!FStop) {
    if (!FBusy || FShown) {
      FParked = true;
      FChanged.wait(lock);
      FParked = false;
      continue;
    }
    const uint64_t generation = FGeneration;
    FChanged.wait_until(lock, FSince + FDelay, [&] { return FStop; });
    // That stretch ended: a later one is timed from its own start.
    if (FStop || !FBusy || FGeneration != generation) continue;
    FCursor.Show(lock);
    FShown = true;
    if (!FBusy || FGeneration != generation) FCursor.RestoreSoon();
  }
}
