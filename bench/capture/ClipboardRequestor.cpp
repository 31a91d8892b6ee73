#include "bench/capture/ClipboardRequestor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace bench {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

struct TClipboardRequestor::TImpl {
  TImpl() : FDisplay(XOpenDisplay(nullptr)) {
    FWindow = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(FDisplay, FWindow, PropertyChangeMask);
  }
  ~TImpl() { XCloseDisplay(FDisplay); }
  std::optional<TClock::duration> FirstByte(const char* target, TClock::time_point from) {
    Atom clipboard = XInternAtom(FDisplay, "CLIPBOARD", False);
    Atom property = XInternAtom(FDisplay, "BENCH_DATA", False);
    Atom incr = XInternAtom(FDisplay, "INCR", False);
    XConvertSelection(FDisplay, clipboard, XInternAtom(FDisplay, target, False), property, FWindow, CurrentTime);
    XFlush(FDisplay);
    bool incremental = false;
    while (TClock::now() - from < 10s) {
      pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
      if (!XPending(FDisplay)) poll(&fd, 1, 5);
      while (XPending(FDisplay)) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        bool ready = (event.type == SelectionNotify && event.xselection.property == property) ||
                     (incremental && event.type == PropertyNotify && event.xproperty.atom == property &&
                      event.xproperty.state == PropertyNewValue);
        if (event.type == SelectionNotify && event.xselection.property == None) return std::nullopt;
        if (!ready) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(FDisplay, FWindow, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        if (data) XFree(data);
        if (type == incr) {
          incremental = true;
          continue;
        }
        return TClock::now() - from;
      }
    }
    return std::nullopt;
  }

  Display* FDisplay;
  Window FWindow;
};


TClipboardRequestor::TClipboardRequestor() : FImpl(std::make_unique<TImpl>()) {}
TClipboardRequestor::~TClipboardRequestor() = default;

std::optional<TClock::duration> TClipboardRequestor::FirstByte(const char* target, TClock::time_point from) {
  return FImpl->FirstByte(target, from);
}

}  // namespace bench
