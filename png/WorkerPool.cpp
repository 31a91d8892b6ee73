#include "png/WorkerPool.h"

#include <algorithm>

namespace {

std::mutex SharedLock;
std::shared_ptr<TWorkerPool> Shared;

int HardwareThreads() {
  const int n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, MaxSaveThreads);
}

}  // namespace

TWorkerPool::TWorkerPool(int threads) {
  for (int i = 0; i < std::max(threads, 1); ++i) FThreads.emplace_back([this] { Serve(); });
}

TWorkerPool::~TWorkerPool() {
  {
    const std::lock_guard<std::mutex> hold(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  for (std::thread& t : FThreads) t.join();
}

void TWorkerPool::Queue(std::function<void()> work) {
  {
    const std::lock_guard<std::mutex> hold(FLock);
    FQueue.push_back(std::move(work));
  }
  FWake.notify_one();
}

void TWorkerPool::Serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FWake.wait(hold, [this] { return FStopping || !FQueue.empty(); });
      if (FQueue.empty()) return;
      work = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // A packaged task keeps its exception for the one who waits.
    work();
  }
}

std::shared_ptr<TWorkerPool> SaveWorkers() {
  const std::lock_guard<std::mutex> hold(SharedLock);
  if (!Shared) Shared = std::make_shared<TWorkerPool>(HardwareThreads());
  return Shared;
}

void SetSaveWorkerCount(int threads) {
  const std::lock_guard<std::mutex> hold(SharedLock);
  Shared = std::make_shared<TWorkerPool>(std::clamp(threads, 1, MaxSaveThreads));
}

void StopSaveWorkers() {
  std::shared_ptr<TWorkerPool> last;
  {
    const std::lock_guard<std::mutex> hold(SharedLock);
    last.swap(Shared);
  }
  // Joined here, outside the lock, unless a save still holds it.
}
