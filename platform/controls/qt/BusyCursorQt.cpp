#include "platform/controls/BusyCursor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <mutex>
#include <vector>

#include "platform/controls/BusyStretch.h"

// After the toolkit's headers, which Xlib's macros would disturb.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

class TBusyCursorWatch::TImpl : public QObject, private TBusyStretch::TCursor {
 public:
  // The watch of the running application, if any (used on its thread only).
  static inline TImpl* Current = nullptr;

  explicit TImpl(Display* display) : FDisplay(display), FWait(XCreateFontCursor(display, XC_watch)) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    FAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &FContext, [this] { FStretch.Awake(); });
    FBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &FContext,
                              [this] { FStretch.AboutToWait(); });
    // Not every dispatcher says it is awake after its wait (Qt's own
    // announces it before): the first event delivered after a wait does.
    qApp->installEventFilter(this);
    Current = this;
  }
  ~TImpl() override {
    Current = nullptr;
    qApp->removeEventFilter(this);
    QObject::disconnect(FAwake);
    QObject::disconnect(FBlock);
    FStretch.Stop();
    XFreeCursor(FDisplay, FWait);
    XCloseDisplay(FDisplay);
  }
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  void Hold(int change) { FStretch.Hold(change); }

 private:
  bool eventFilter(QObject*, QEvent*) override {
    if (!FStretch.Busy()) FStretch.Awake();
    return false;
  }

  void StretchStarted() override {
    FWindows.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->isVisible() && window->handle()) FWindows.push_back(static_cast<Window>(window->winId()));
  }

  // Through the watch's own connection, without the lock: the program's
  // thread goes on meanwhile.
  void Show(std::unique_lock<std::mutex>& lock) override {
    std::vector<Window> windows = FWindows;
    lock.unlock();
    for (Window window : windows) XDefineCursor(FDisplay, window, FWait);
    // Done at the server before the program's thread can set it back.
    XSync(FDisplay, False);
    lock.lock();
  }

  // The toolkit sets every window's own cursor again, over the one the
  // watch put there.
  void Restore() override {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QGuiApplication::restoreOverrideCursor();
  }

  void RestoreSoon() override {
    QMetaObject::invokeMethod(
        &FContext, [this] { FStretch.RestoreIfShown(); }, Qt::QueuedConnection);
  }

  // Calls queued for the program's thread go with it.
  QObject FContext;
  Display* FDisplay;
  Cursor FWait;
  QMetaObject::Connection FAwake, FBlock;
  std::vector<Window> FWindows;  // the stretch's, under the stretch's lock
  TBusyStretch FStretch{Delay, *this};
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
