#include "tests/gui_desktop/FakeActivationWm.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>
#include <thread>

struct TFakeActivationWm::TImpl {
  Display* Dpy = nullptr;
  Window Root = 0, Check = 0;
  Atom Active = 0, Supported = 0, SupportingCheck = 0;
};

TFakeActivationWm::TFakeActivationWm() : FImpl(std::make_unique<TImpl>()) {
  TImpl& m = *FImpl;
  m.Dpy = XOpenDisplay(nullptr);
  if (!m.Dpy) throw std::runtime_error("no display");
  m.Root = DefaultRootWindow(m.Dpy);
  m.Check = XCreateSimpleWindow(m.Dpy, m.Root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(m.Dpy, m.Check, PropertyChangeMask);
  m.Active = XInternAtom(m.Dpy, "_NET_ACTIVE_WINDOW", False);
  m.Supported = XInternAtom(m.Dpy, "_NET_SUPPORTED", False);
  m.SupportingCheck = XInternAtom(m.Dpy, "_NET_SUPPORTING_WM_CHECK", False);
  XSelectInput(m.Dpy, m.Root, SubstructureRedirectMask);
  XChangeProperty(m.Dpy, m.Root, m.SupportingCheck, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&m.Check), 1);
  XChangeProperty(m.Dpy, m.Root, m.Supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&m.Active),
                  1);
  XSync(m.Dpy, False);
}

TFakeActivationWm::~TFakeActivationWm() {
  XDeleteProperty(FImpl->Dpy, FImpl->Root, FImpl->SupportingCheck);
  XDeleteProperty(FImpl->Dpy, FImpl->Root, FImpl->Supported);
  XCloseDisplay(FImpl->Dpy);
}

uint64_t TFakeActivationWm::ServerTime() {
  XChangeProperty(FImpl->Dpy, FImpl->Check, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(FImpl->Dpy, FImpl->Check, PropertyChangeMask, &event);
  return event.xproperty.time;
}

std::optional<TFakeActivationWm::TRequest> TFakeActivationWm::WaitForRequest(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  XEvent event;
  while (std::chrono::steady_clock::now() < end) {
    XSync(FImpl->Dpy, False);
    if (XCheckTypedEvent(FImpl->Dpy, ClientMessage, &event) && event.xclient.message_type == FImpl->Active)
      return TRequest{event.xclient.window, event.xclient.data.l[0], static_cast<uint64_t>(event.xclient.data.l[1])};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}
