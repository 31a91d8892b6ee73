#pragma once
// The desktop's accessibility switch, org.a11y.Status.IsEnabled on the
// session bus. Qt programs publish their controls only when it is on as
// they start (GTK programs publish regardless), so while this process
// looks up controls it is on: switched on when it was off, and back off
// when this process ends, or, should it end without doing so (a crash, a
// kill), by a small watcher process forked for that.

#include <sys/types.h>

#include <chrono>
#include <memory>

#include "platform/desktop/DBusWire.h"

class TAccessibilitySwitch {
 public:
  // Switches it on when it is off and OSTRANE_KEEP_ACCESSIBILITY is not 1;
  // null when there was nothing to do or the bus did not answer in time.
  static std::unique_ptr<TAccessibilitySwitch> SwitchOnIfOff(std::chrono::milliseconds timeout);
  // Switches it back off and dismisses the watcher; in a process forked
  // from the one that switched it, does nothing.
  ~TAccessibilitySwitch();
  TAccessibilitySwitch(const TAccessibilitySwitch&) = delete;
  TAccessibilitySwitch& operator=(const TAccessibilitySwitch&) = delete;

 private:
  TAccessibilitySwitch() = default;
  bool StartWatcher();

  TDBusPrepared FSwitchOff;
  pid_t FOwner = 0;
  pid_t FWatcher = -1;
  int FWatchPipe = -1;  // its write end; the watcher reads the other
};
