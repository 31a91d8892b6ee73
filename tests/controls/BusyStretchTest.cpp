// The wait cursor's timing, without a display: a cursor of the test's own
// counts what the stretch asks of it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/controls/BusyStretch.h"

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

// A stretch of a short delay.
class BusyStretchTest : public testing::Test {
 protected:
  // Work that has gone on past the delay: the cursor is up.
  void WorkUntilShown() {
    Stretch.Awake();
    ASSERT_TRUE(Cursor.WaitForShows(1));
  }
  TCountingCursor Cursor;
  TBusyStretch Stretch{20ms, Cursor};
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

TEST_F(BusyStretchTest, WorkPastTheDelayShowsOnceUntilTheNextWait) {
  WorkUntilShown();
  // Still busy: shown once, not again at every turn of the watch.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Cursor.Shows(), 1);
  EXPECT_EQ(Cursor.Restores(), 0);
  // Restored by the wait itself, on the program's thread.
  Stretch.AboutToWait();
  EXPECT_EQ(Cursor.Restores(), 1);
  Stretch.AboutToWait();
  EXPECT_EQ(Cursor.Restores(), 1);
}

TEST_F(BusyStretchTest, WaitsInsideAHoldDoNotEndTheStretch) {
  Stretch.Hold(+1);
  Stretch.AboutToWait();
  EXPECT_TRUE(Stretch.Busy());
  ASSERT_TRUE(Cursor.WaitForShows(1));
  Stretch.Hold(-1);
  EXPECT_EQ(Cursor.Restores(), 0);
  Stretch.AboutToWait();
  EXPECT_EQ(Cursor.Restores(), 1);
}

TEST_F(BusyStretchTest, StopRestoresAShownCursor) {
  WorkUntilShown();
  Stretch.Stop();
  EXPECT_EQ(Cursor.Restores(), 1);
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
  // Ends before what the cursor's Show uses.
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
