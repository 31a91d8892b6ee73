#include "platform/controls/BusyCursor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// After the toolkit's headers, which Xlib's macros would disturb.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

class TBusyCursorWatch::TImpl : public QObject {
 public:
  // The watch of the running application, if any (used on its thread only).
  static inline TImpl* Current = nullptr;

  explicit TImpl(Display* display) : FDisplay(display), FWait(XCreateFontCursor(display, XC_watch)) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    FAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &FContext, [this] { Awake(); });
    FBlock =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &FContext, [this] { AboutToBlock(); });
    // Not every dispatcher says it is awake after its wait (Qt's own
    // announces it before): the first event delivered after a wait does.
    qApp->installEventFilter(this);
    FThread = std::thread([this] { Watch(); });
    Current = this;
  }
  ~TImpl() override {
    Current = nullptr;
    qApp->removeEventFilter(this);
    QObject::disconnect(FAwake);
    QObject::disconnect(FBlock);
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FChanged.notify_one();
    FThread.join();
    RestoreIfShown();
    XFreeCursor(FDisplay, FWait);
    XCloseDisplay(FDisplay);
  }
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  void Hold(int change) {
    if (change > 0) Awake();
    std::lock_guard lock(FMutex);
    FHolds += change;
  }

 private:
  bool eventFilter(QObject*, QEvent*) override {
    if (!FBusyFlag.load(std::memory_order_relaxed)) Awake();
    return false;
  }

  // The loop starts work: the watch times it from here.
  void Awake() {
    std::lock_guard lock(FMutex);
    if (FBusy) return;
    FBusy = true;
    FBusyFlag.store(true, std::memory_order_relaxed);
    ++FGeneration;
    FSince = std::chrono::steady_clock::now();
    FWindows.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->isVisible() && window->handle()) FWindows.push_back(static_cast<Window>(window->winId()));
    // A watch already timing a stretch finds this one at its deadline.
    if (FParked) FChanged.notify_one();
  }

  void AboutToBlock() {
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

  // On the program's thread: the toolkit sets every window's own cursor
  // again, over the one the watch put there.
  void RestoreIfShown() {
    {
      std::lock_guard lock(FMutex);
      if (!FShown) return;
      FShown = false;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QGuiApplication::restoreOverrideCursor();
  }

  void Watch() {
    std::unique_lock lock(FMutex);
    while (!FStop) {
      if (!FBusy || FShown) {
        FParked = true;
        FChanged.wait(lock);
        FParked = false;
        continue;
      }
      const uint64_t generation = FGeneration;
      FChanged.wait_until(lock, FSince + Delay, [&] { return FStop; });
      // That stretch ended: a later one is timed from its own start.
      if (FStop || !FBusy || FGeneration != generation) continue;
      std::vector<Window> windows = FWindows;
      lock.unlock();
      for (Window window : windows) XDefineCursor(FDisplay, window, FWait);
      // Done at the server before the program's thread can set it back.
      XSync(FDisplay, False);
      lock.lock();
      FShown = true;
      // The work ended meanwhile: the program's thread restores at once.
      if (!FBusy || FGeneration != generation)
        QMetaObject::invokeMethod(
            &FContext, [this] { RestoreIfShown(); }, Qt::QueuedConnection);
    }
  }

  // Calls queued for the program's thread go with it.
  QObject FContext;
  Display* FDisplay;
  Cursor FWait;
  QMetaObject::Connection FAwake, FBlock;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FBusy = false, FShown = false, FStop = false;
  bool FParked = false;  // the watch waits for a stretch to start
  // FBusy for the event filter, read without the lock.
  std::atomic<bool> FBusyFlag = false;
  int FHolds = 0;
  uint64_t FGeneration = 0;
  std::chrono::steady_clock::time_point FSince;
  std::vector<Window> FWindows;
  std::thread FThread;
};

TBusyCursorWatch::TBusyCursorWatch() {
  if (!qGuiApp || QGuiApplication::platformName() != "xcb" || !QAbstractEventDispatcher::instance()) return;
  if (Display* display = XOpenDisplay(nullptr)) FImpl = std::make_unique<TImpl>(display);
}

TBusyCursorWatch::~TBusyCursorWatch() = default;

TBusyCursorWatch::THold::THold() {
  if (TImpl::Current) TImpl::Current->Hold(+1);
}

// The stretch ends at the loop's next wait.
TBusyCursorWatch::THold::~THold() {
  if (TImpl::Current) TImpl::Current->Hold(-1);
}
