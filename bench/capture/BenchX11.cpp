#include "bench/capture/BenchX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace CaptureBench {

namespace {

struct TDisplayCloser {
  void operator()(Display* display) const {
    if (display) XCloseDisplay(display);
  }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayCloser>;

TDisplayPtr OpenDisplay() {
  TDisplayPtr display(XOpenDisplay(nullptr));
  if (!display) throw std::runtime_error("no display");
  return display;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(TClock::now().time_since_epoch()).count();
}

}  // namespace

double Milliseconds(TClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

std::optional<double> ShmScreenReadMs(int runs) {
  TDisplayPtr owned = OpenDisplay();
  Display* dpy = owned.get();
  if (!XShmQueryExtension(dpy)) return std::nullopt;
  int screen = DefaultScreen(dpy);
  Window root = RootWindow(dpy, screen);
  int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                  ZPixmap, nullptr, &info, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return std::nullopt;
  size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  XShmAttach(dpy, &info);
  XSync(dpy, False);
  shmctl(info.shmid, IPC_RMID, nullptr);
  std::memset(info.shmaddr, 0, bytes);  // every page resident before the first read
  std::vector<double> times;
  for (int i = 0; i < runs + 1; ++i) {
    auto start = TClock::now();
    XShmGetImage(dpy, root, image, 0, 0, AllPlanes);
    if (i > 0) times.push_back(Milliseconds(TClock::now() - start));
  }
  XShmDetach(dpy, &info);
  XSync(dpy, False);
  image->data = nullptr;
  XDestroyImage(image);
  shmdt(info.shmaddr);
  return Median(times);
}

// ---- Pings

TPingWatcher::TPingWatcher() {
  FThread = std::thread([this] { Run(); });
  while (!FReady) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TPingWatcher::~TPingWatcher() {
  FStop = true;
  FThread.join();
}

void TPingWatcher::Watch(uint64_t window) { FWindow = window; }

double TPingWatcher::TakeLongestMs() {
  int64_t longest = FLongestUs.exchange(0);
  int64_t since = FOutstandingSinceUs.load();
  if (since) longest = std::max(longest, Now() - since);
  return longest / 1000.0;
}

namespace {

bool GRedirectRefused = false;
int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) GRedirectRefused = true;
  return 0;
}

// A window can go between its event and the manager's answer.
Display* GManagerDisplay = nullptr;
XErrorHandler GOtherErrors = nullptr;
int IgnoreGoneWindows(Display* display, XErrorEvent* error) {
  if (display == GManagerDisplay && (error->error_code == BadWindow || error->error_code == BadMatch)) return 0;
  return GOtherErrors ? GOtherErrors(display, error) : 0;
}

// Maps, moves and restacks windows as their clients ask, and marks the
// state of the windows it manages as managers do (WM_STATE, which
// programs look for to tell an application's window from others): all a
// window manager must do for clients to show.
void Manage(Display* dpy, const XEvent& event) {
  Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  auto setState = [&](Window window, long state) {
    long value[2] = {state, 0};
    XChangeProperty(dpy, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 2);
  };
  if (event.type == MapRequest) {
    // Mapped and given the focus, as managers do with a window just shown.
    setState(event.xmaprequest.window, NormalState);
    XMapWindow(dpy, event.xmaprequest.window);
    XSetInputFocus(dpy, event.xmaprequest.window, RevertToPointerRoot, CurrentTime);
  } else if (event.type == UnmapNotify && event.xunmap.event == DefaultRootWindow(dpy)) {
    setState(event.xunmap.window, WithdrawnState);
  } else if (event.type == ConfigureRequest) {
    const XConfigureRequestEvent& r = event.xconfigurerequest;
    XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
    XConfigureWindow(dpy, r.window, static_cast<unsigned>(r.value_mask), &changes);
  }
}

}  // namespace

void TPingWatcher::Run() {
  TDisplayPtr owned = OpenDisplay();
  Display* dpy = owned.get();
  Window root = DefaultRootWindow(dpy);
  // Answers go to the root for the window manager, the one client holding
  // SubstructureRedirect there: this watcher is that manager.
  XErrorHandler previous = XSetErrorHandler(NoteRefusal);
  XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(dpy, False);
  GManagerDisplay = dpy;
  GOtherErrors = previous;
  XSetErrorHandler(IgnoreGoneWindows);
  FManaging = !GRedirectRefused;
  FReady = true;
  Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False), ping = XInternAtom(dpy, "_NET_WM_PING", False);
  long serial = 0, outstanding = 0;
  int64_t answeredAt = 0;
  // A ping every few milliseconds; between them the watcher sleeps on the
  // connection, so it maps and moves windows the moment a client asks, as
  // a real manager does.
  constexpr int64_t PingEveryUs = 5000;
  while (!FStop) {
    uint64_t window = FWindow;
    if (!outstanding && window && Now() - answeredAt >= PingEveryUs) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(ping);
      event.xclient.data.l[1] = outstanding = ++serial;
      event.xclient.data.l[2] = static_cast<long>(window);
      XSendEvent(dpy, window, False, NoEventMask, &event);
      XFlush(dpy);
      FOutstandingSinceUs = Now();
    }
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
      Manage(dpy, event);
      if (event.type != ClientMessage || event.xclient.message_type != protocols ||
          event.xclient.data.l[0] != static_cast<long>(ping) || event.xclient.data.l[1] != outstanding)
        continue;
      answeredAt = Now();
      int64_t waited = answeredAt - FOutstandingSinceUs.exchange(0);
      if (waited > FLongestUs) FLongestUs = waited;
      ++FAnswers;
      outstanding = 0;
    }
    XFlush(dpy);
    pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
    poll(&connection, 1, outstanding ? 20 : 1);
  }
  XSync(dpy, False);
  XSetErrorHandler(previous);
  GManagerDisplay = nullptr;
}

// ---- Clipboard

struct TClipboardClient::TImpl {
  TDisplayPtr Owned = OpenDisplay();
  Display* Dpy = Owned.get();
  Window Self = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  Atom Clipboard = XInternAtom(Dpy, "CLIPBOARD", False);
  Atom Png = XInternAtom(Dpy, "image/png", False);
  Atom Incr = XInternAtom(Dpy, "INCR", False);
  Atom Property = XInternAtom(Dpy, "OSTRANE_BENCH_PNG", False);

  // The property's value, deleted after reading (which asks for the next part of INCR).
  std::optional<std::string> TakeProperty(Atom& type) {
    std::string data;
    long offset = 0;
    while (true) {
      Atom actual = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* bytes = nullptr;
      if (XGetWindowProperty(Dpy, Self, Property, offset, 1 << 20, False, AnyPropertyType, &actual, &format, &count,
                             &after, &bytes) != Success)
        return std::nullopt;
      size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
      if (bytes) data.append(reinterpret_cast<char*>(bytes), count * unit);
      XFree(bytes);
      type = actual;
      offset += static_cast<long>(count * unit / 4);
      if (after == 0) break;
    }
    XDeleteProperty(Dpy, Self, Property);
    XFlush(Dpy);
    return data;
  }

  // The next event for our window, or false at the deadline.
  bool NextEvent(XEvent& event, TClock::time_point deadline) {
    while (!XPending(Dpy)) {
      if (TClock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    XNextEvent(Dpy, &event);
    return true;
  }
};

TClipboardClient::TClipboardClient() : FImpl(std::make_unique<TImpl>()) {
  XSelectInput(FImpl->Dpy, FImpl->Self, PropertyChangeMask);
}

TClipboardClient::~TClipboardClient() = default;

void TClipboardClient::ClearClipboard() {
  XSetSelectionOwner(FImpl->Dpy, FImpl->Clipboard, 0, CurrentTime);
  XSync(FImpl->Dpy, False);
}

std::optional<std::string> TClipboardClient::ReceivePng(std::chrono::milliseconds timeout) {
  TImpl& c = *FImpl;
  auto deadline = TClock::now() + timeout;
  while (true) {
    Window owner = XGetSelectionOwner(c.Dpy, c.Clipboard);
    if (owner != 0 && owner != c.Self) break;
    if (TClock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  XConvertSelection(c.Dpy, c.Clipboard, c.Png, c.Property, c.Self, CurrentTime);
  XFlush(c.Dpy);
  XEvent event;
  while (true) {
    if (!c.NextEvent(event, deadline)) return std::nullopt;
    if (event.type == SelectionRequest) continue;
    if (event.type == SelectionNotify) break;
  }
  if (event.xselection.property == 0) return std::nullopt;
  Atom type = 0;
  std::optional<std::string> data = c.TakeProperty(type);
  if (!data || type != c.Incr) return data;
  // INCR: each new value of the property is the next part; an empty one ends it.
  std::string whole;
  while (true) {
    if (!c.NextEvent(event, deadline)) return std::nullopt;
    if (event.type != PropertyNotify || event.xproperty.atom != c.Property || event.xproperty.state != PropertyNewValue)
      continue;
    std::optional<std::string> part = c.TakeProperty(type);
    if (!part) return std::nullopt;
    if (part->empty()) return whole;
    whole += *part;
  }
}

// ---- /proc

int64_t ResidentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

int64_t ProcessorNs(int pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  int64_t total = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), closedir);
  if (!dir) return 0;
  while (dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    int64_t ns = 0;
    if (stat >> ns) total += ns;
  }
  return total;
}

}  // namespace CaptureBench
