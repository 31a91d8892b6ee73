#pragma once
// A small pool of worker threads for the codec's saves. Large images are
// deflated in pieces on it, so that a save uses every core; one pool
// serves every save of the process (the Save command, Ctrl+C and the
// command line), whatever thread the save runs on.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
 public:
  explicit TWorkerPool(int threads);
  // Runs what is queued, then joins the threads.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int Threads() const { return static_cast<int>(FThreads.size()); }
  // Queues work; the future gives its result or its exception.
  template <class F>
  auto Run(F work) -> std::future<decltype(work())> {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    Queue([task] { (*task)(); });
    return result;
  }

 private:
  void Queue(std::function<void()> work);
  void Serve();

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

// The most threads a save uses.
inline constexpr int MaxSaveThreads = 8;

// The process's pool: the machine's hardware threads, at most
// MaxSaveThreads, started at the first call. A save holds it while its
// pieces are out, so that stopping the pool never takes it from under one.
std::shared_ptr<TWorkerPool> SaveWorkers();
// Replaces the pool by one of threads threads (benchmarks and tests
// compare thread counts); no save may be running.
void SetSaveWorkerCount(int threads);
// Lets go of the pool (codec shut-down): its threads end once the last
// save that holds it is done; the next call of SaveWorkers starts another.
void StopSaveWorkers();
