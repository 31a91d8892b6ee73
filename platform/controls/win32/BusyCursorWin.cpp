// The wait cursor's watch on Windows, as on X11: the message loop tells the
// stretch (BusyStretch.h) when it goes to wait for messages and when the
// wait ends, and the stretch's thread shows the system's wait cursor once
// work has gone on for the delay. The busy thread answers no WM_SETCURSOR
// meanwhile, so the watch sets the cursor itself (Win32Windows.h); the
// program's thread puts the windows' own cursors back at its next wait.

#include "platform/controls/BusyCursor.h"

#include <mutex>

#include "platform/controls/BusyStretch.h"
#include "platform/controls/win32/Win32Windows.h"

namespace w32 = ostrane::win32;

class TBusyCursorWatch::TImpl : private TBusyStretch::TCursor {
 public:
  static inline TImpl* Current = nullptr;

  TImpl() {
    Current = this;
    w32::SetWaitObserver([this](bool waiting) { waiting ? FStretch.AboutToWait() : FStretch.Awake(); });
  }
  ~TImpl() {
    w32::SetWaitObserver(nullptr);
    Current = nullptr;
    FStretch.Stop();
  }
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  void Hold(int change) { FStretch.Hold(change); }

 private:
  // Shown under the lock: the program's thread cannot restore between the
  // cursor going up and the stretch knowing it is shown.
  void Show(std::unique_lock<std::mutex>&) override { w32::ShowWaitCursor(true); }
  void Restore() override { w32::ShowWaitCursor(false); }

  TBusyStretch FStretch{Delay, *this};
};

TBusyCursorWatch::TBusyCursorWatch() : FImpl(std::make_unique<TImpl>()) {}
TBusyCursorWatch::~TBusyCursorWatch() = default;

TBusyCursorWatch::THold::THold() {
  if (TImpl::Current) TImpl::Current->Hold(+1);
}

TBusyCursorWatch::THold::~THold() {
  if (TImpl::Current) TImpl::Current->Hold(-1);
}
