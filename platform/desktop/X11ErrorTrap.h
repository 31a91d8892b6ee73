#pragma once
// Internal to the X11 desktop: X errors of one display connection turned
// into failed calls instead of ending the program. Includes Xlib.

#include <X11/Xlib.h>

#include <mutex>

// Catches the errors of one display for the time it lives, passing errors
// of any other display on to the handler installed before. The handler is
// the process's, and the pick outline's connection lives on a thread of its
// own, so traps are set one thread at a time.
class TX11ErrorTrap {
 public:
  explicit TX11ErrorTrap(Display* display) : FLock(Lock()), FDisplay(display), FOuter(GCurrent) {
    Sync();
    FPrevious = XSetErrorHandler(Handle);
    GCurrent = this;
  }
  ~TX11ErrorTrap() {
    Sync();
    XSetErrorHandler(FPrevious);
    GCurrent = FOuter;
  }
  TX11ErrorTrap(const TX11ErrorTrap&) = delete;
  TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;

  // Whether any request since the trap was set failed (syncs first).
  bool Failed() {
    Sync();
    return FErrors > 0;
  }

 private:
  // A round trip, unless the server has answered the last request sent (a
  // reply or an earlier sync): errors come in order and Xlib hands each to
  // the handler as it reads it, so every error there could be has arrived.
  void Sync() {
    if (LastKnownRequestProcessed(FDisplay) + 1 != NextRequest(FDisplay)) XSync(FDisplay, False);
  }

  static int Handle(Display* display, XErrorEvent* event) {
    for (TX11ErrorTrap* trap = GCurrent; trap; trap = trap->FOuter)
      if (trap->FDisplay == display) {
        ++trap->FErrors;
        return 0;
      }
    return GCurrent && GCurrent->FPrevious ? GCurrent->FPrevious(display, event) : 0;
  }

  static std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
  }

  static inline TX11ErrorTrap* GCurrent = nullptr;
  std::unique_lock<std::recursive_mutex> FLock;
  Display* FDisplay;
  TX11ErrorTrap* FOuter;
  XErrorHandler FPrevious = nullptr;
  int FErrors = 0;
};
