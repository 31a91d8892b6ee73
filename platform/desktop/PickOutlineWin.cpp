// The pick outline on Windows: as on X11, a thread of its own follows the
// pointer, looks up what a release there would take through a desktop
// backend of its own, and rings it with the outline's windows
// (Win32Outline.h), which that thread owns and runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/desktop/PickOutline.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/Win32Calls.h"
#include "platform/desktop/Win32Outline.h"

namespace {

constexpr std::chrono::milliseconds PollInterval{15};
constexpr std::chrono::milliseconds RefreshInterval{300};

class TPickOutline {
 public:
  TPickOutline() : FThread([this] { Run(); }) {}
  ~TPickOutline() {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  TPickOutline(const TPickOutline&) = delete;
  TPickOutline& operator=(const TPickOutline&) = delete;

 private:
  void Run();
  bool Sleep(std::chrono::milliseconds interval) {
    std::unique_lock lock(FMutex);
    return !FWake.wait_for(lock, interval, [&] { return FStop.load(); });
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

void TPickOutline::Run() {
  std::unique_ptr<TDesktopBackend> desktop = OpenSystemDesktopBackend();
  ostrane::win32::TOutlineWindows outline;
  if (!desktop || !outline.Made()) return;
  POINT last{-1, -1};
  auto lastLookup = std::chrono::steady_clock::now();
  while (!FStop) {
    ostrane::win32::TOutlineWindows::HandleMessages();
    POINT point;
    ostrane::win32::CursorPosition(point.x, point.y);
    const auto now = std::chrono::steady_clock::now();
    if (point.x != last.x || point.y != last.y || now - lastLookup >= RefreshInterval) {
      last = point;
      lastLookup = now;
      HWND target = desktop->WindowFromPoint(point);
      RECT rect;
      if (target && desktop->WindowRect(target, rect))
        outline.Show(rect.left, rect.top, rect.right, rect.bottom);
      else
        outline.Hide();
    }
    outline.KeepOnTop();
    if (!Sleep(PollInterval)) break;
  }
}

std::unique_ptr<TPickOutline>& Running() {
  static std::unique_ptr<TPickOutline> running;
  return running;
}

}  // namespace

void BeginPickOutline() {
  if (!Running()) Running() = std::make_unique<TPickOutline>();
}

// The outline's windows are destroyed by its thread, which has ended when
// this returns.
void EndPickOutline() { Running().reset(); }
