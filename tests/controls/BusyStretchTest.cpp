// The wait cursor's timing, without a display: a cursor of the test's own
// counts what the stretch asks of it.

#include "platform/controls/BusyStretch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

class TCountingCursor : public TBusyStretch::TCursor {
 public:
  void Show(std::unique_lock<std::mutex>& lock) override {
    if (OnShow) OnShow(lock);
    Count(FShows);
  }
  void Restore() override { Count(FRestores); }
  void RestoreSoon() override { Count(FRestoresSoon); }

  // Waits up to 10 s for the count to reach N.
  bool WaitForShows(int n) { return WaitFor(FShows, n); }
  bool WaitForRestoresSoon(int n) { return WaitFor(FRestoresSoon, n); }
  int Shows() { return Read(FShows); }
  int Restores() { return Read(FRestores); }

  std::function<void(std::unique_lock<std::mutex>&)> OnShow;

 private:
  bool WaitFor(const int& counter, int n) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, 10s, [&] { return counter >= n; });
  }
  void Count(int& counter) {
    {
      std::lock_guard lock(FMutex);
      ++counter;
    }
    FChanged.notify_all();
  }
  int Read(const int& counter) {
    std::lock_guard lock(FMutex);
    return counter;
  }
  int FShows = 0, FRestores = 0, FRestoresSoon = 0;
  std::mutex FMutex;
  std::condition_variable FChanged;
};

}  // namespace

TEST(BusyStretch, WorkShorterThanTheDelayShowsNothing) {
  TCountingCursor cursor;
  TBusyStretch stretch(1h, cursor);
  stretch.Awake();
  EXPECT_TRUE(stretch.Busy());
  stretch.AboutToWait();
  EXPECT_FALSE(stretch.Busy());
  stretch.Stop();
  EXPECT_EQ(cursor.Shows(), 0);
  EXPECT_EQ(cursor.Restores(), 0);
}

TEST(BusyStretch, WorkPastTheDelayShowsOnceUntilTheNextWait) {
  TCountingCursor cursor;
  TBusyStretch stretch(20ms, cursor);
  stretch.Awake();
  ASSERT_TRUE(cursor.WaitForShows(1));
  // Still busy: shown once, not again at every turn of the watch.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(cursor.Shows(), 1);
  EXPECT_EQ(cursor.Restores(), 0);
  // Restored by the wait itself, on the program's thread.
  stretch.AboutToWait();
  EXPECT_EQ(cursor.Restores(), 1);
  stretch.AboutToWait();
  EXPECT_EQ(cursor.Restores(), 1);
}

TEST(BusyStretch, WaitsInsideAHoldDoNotEndTheStretch) {
  TCountingCursor cursor;
  TBusyStretch stretch(20ms, cursor);
  stretch.Hold(+1);
  stretch.AboutToWait();
  EXPECT_TRUE(stretch.Busy());
  ASSERT_TRUE(cursor.WaitForShows(1));
  stretch.Hold(-1);
  EXPECT_EQ(cursor.Restores(), 0);
  stretch.AboutToWait();
  EXPECT_EQ(cursor.Restores(), 1);
}

TEST(BusyStretch, StopRestoresAShownCursor) {
  TCountingCursor cursor;
  TBusyStretch stretch(20ms, cursor);
  stretch.Awake();
  ASSERT_TRUE(cursor.WaitForShows(1));
  stretch.Stop();
  EXPECT_EQ(cursor.Restores(), 1);
}

// The work ends while the cursor goes up without the lock: the wait finds
// nothing shown yet, so the watch asks for the restore.
TEST(BusyStretch, WorkEndingWhileTheCursorGoesUpIsRestoredSoon) {
  TCountingCursor cursor;
  std::mutex gate;
  std::condition_variable gateChanged;
  bool showing = false, ended = false;
  cursor.OnShow = [&](std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::unique_lock gateLock(gate);
    showing = true;
    gateChanged.notify_all();
    gateChanged.wait_for(gateLock, 10s, [&] { return ended; });
    gateLock.unlock();
    lock.lock();
  };
  TBusyStretch stretch(20ms, cursor);
  stretch.Awake();
  {
    std::unique_lock gateLock(gate);
    ASSERT_TRUE(gateChanged.wait_for(gateLock, 10s, [&] { return showing; }));
  }
  stretch.AboutToWait();
  EXPECT_EQ(cursor.Restores(), 0);
  {
    std::lock_guard gateLock(gate);
    ended = true;
  }
  gateChanged.notify_all();
  ASSERT_TRUE(cursor.WaitForRestoresSoon(1));
  stretch.RestoreIfShown();
  EXPECT_EQ(cursor.Restores(), 1);
}
