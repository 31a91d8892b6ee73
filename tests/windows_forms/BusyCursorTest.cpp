// The wait cursor's watch on Windows, in the program's own thread as the
// system sees it: a stretch of work between two waits of the message loop
// shows the system's wait cursor once it has lasted the delay, and the
// next wait takes it back.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/controls/BusyCursor.h"
#include "platform/controls/win32/Win32Windows.h"

namespace w32 = ostrane::win32;
using namespace std::chrono_literals;

namespace {

// One turn of the message loop that waits, as the program's loop does.
void WaitOnce() {
  w32::PostWake();
  w32::WaitForMessage();
  while (w32::HandleMessage()) {
  }
}

bool WaitCursorShown() { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }

}  // namespace

TEST(BusyCursor, WorkOfTheDelayShowsTheWaitCursorUntilTheNextWait) {
  w32::StartWindowSession();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  TBusyCursorWatch watch;
  WaitOnce();
  std::this_thread::sleep_for(TBusyCursorWatch::Delay / 2);
  EXPECT_FALSE(WaitCursorShown()) << "shown before the delay";
  std::this_thread::sleep_for(TBusyCursorWatch::Delay + 300ms);
  EXPECT_TRUE(WaitCursorShown()) << "not shown after the delay";
  WaitOnce();
  EXPECT_FALSE(WaitCursorShown()) << "still shown once the loop waited";
  // Short stretches never show it.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(TBusyCursorWatch::Delay / 4);
    WaitOnce();
  }
  EXPECT_FALSE(WaitCursorShown());
}
