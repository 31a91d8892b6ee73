#include "tests/gui_support/TestPing.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

namespace GuiTest {

TPingProbe::TPingProbe(TWindowId window, std::chrono::milliseconds period)
    : FThread([this, window, period] { Run(window, period); }) {}

TPingProbe::~TPingProbe() {
  FStop = true;
  FThread.join();
}

std::chrono::milliseconds TPingProbe::LongestWait() {
  std::lock_guard lock(FLock);
  auto longest = FLongest;
  if (FOutstanding) longest = std::max(longest, std::chrono::steady_clock::now() - FOutstandingSince);
  return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

void TPingProbe::Run(TWindowId window, std::chrono::milliseconds period) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  Window root = DefaultRootWindow(d);
  // The answer goes to the root window, for whoever watches its structure
  // (the toolkit sends it with StructureNotifyMask).
  XSelectInput(d, root, SubstructureNotifyMask | StructureNotifyMask);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  long serial = 0;
  auto lastAnswer = std::chrono::steady_clock::now() - period;
  while (!FStop) {
    auto now = std::chrono::steady_clock::now();
    bool outstanding;
    {
      std::lock_guard lock(FLock);
      outstanding = FOutstanding;
    }
    if (!outstanding && now - lastAnswer >= period) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(ping);
      event.xclient.data.l[1] = ++serial;
      event.xclient.data.l[2] = static_cast<long>(window);
      XSendEvent(d, window, False, NoEventMask, &event);
      XFlush(d);
      std::lock_guard lock(FLock);
      FOutstanding = true;
      FOutstandingSince = std::chrono::steady_clock::now();
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (!XPending(d)) poll(&fd, 1, 2);
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != ClientMessage || event.xclient.message_type != protocols ||
          static_cast<Atom>(event.xclient.data.l[0]) != ping || event.xclient.data.l[1] != serial)
        continue;
      std::lock_guard lock(FLock);
      if (!FOutstanding) continue;
      lastAnswer = std::chrono::steady_clock::now();
      FLongest = std::max(FLongest, lastAnswer - FOutstandingSince);
      FOutstanding = false;
      ++FAnswered;
    }
  }
  XCloseDisplay(d);
}

}  // namespace GuiTest
