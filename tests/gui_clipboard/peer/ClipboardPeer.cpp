// Clipboard clients for the tests, good and hostile:
//   clipboard_peer silent TARGET...        takes the clipboard and never answers
//   clipboard_peer targets-only TARGET...  answers TARGETS, never the data
//   clipboard_peer stall-incr TARGET...    answers TARGETS, starts an incremental
//                                          transfer of the data and stalls
//   clipboard_peer manager LOG             a minimal clipboard manager: on
//                                          SAVE_TARGETS it fetches each target asked
//                                          for, logs "target size" lines, then holds
//                                          the clipboard with what it saved
// Each prints "ready" once it holds what it takes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/x11/X11Selection.h"

namespace {

using namespace std::chrono_literals;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct TClient {
  Display* D = XOpenDisplay(nullptr);
  Window W = 0;
  Atom Clipboard = 0, Targets = 0, Incr = 0;
  TClient() {
    if (!D) return;
    XSetErrorHandler(IgnoreErrors);
    W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
    Clipboard = XInternAtom(D, "CLIPBOARD", False);
    Targets = XInternAtom(D, "TARGETS", False);
    Incr = XInternAtom(D, "INCR", False);
  }
  void Take(Atom selection) {
    XSetSelectionOwner(D, selection, W, CurrentTime);
    XSync(D, False);
  }
  void Notify(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(D, request.requestor, False, NoEventMask, &reply);
    XFlush(D);
  }
  void AnswerTargets(const XSelectionRequestEvent& request, const std::vector<std::string>& names) {
    std::vector<Atom> atoms = {Targets};
    for (const std::string& name : names) atoms.push_back(XInternAtom(D, name.c_str(), False));
    XChangeProperty(D, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    Notify(request, request.property);
  }
};

int Hostile(const std::string& mode, const std::vector<std::string>& targets) {
  TClient client;
  if (!client.D) return 1;
  client.Take(client.Clipboard);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(client.D, &event);
    if (event.type != SelectionRequest || mode == "silent") continue;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    if (request.target == client.Targets) {
      client.AnswerTargets(request, targets);
    } else if (mode == "stall-incr") {
      long size = 1 << 20;
      XChangeProperty(client.D, request.requestor, request.property, client.Incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&size), 1);
      client.Notify(request, request.property);
    }
  }
}

class TSavedSource : public TSelectionSource {
 public:
  std::vector<std::pair<std::string, TSelectionBytesPtr>> Saved;
  std::vector<std::string> Targets() const override {
    std::vector<std::string> targets;
    for (auto& [target, bytes] : Saved) targets.push_back(target);
    return targets;
  }
  void Produce(const std::string& target, std::function<void(TSelectionBytesPtr)> done) override {
    for (auto& [t, bytes] : Saved)
      if (t == target) return done(bytes);
    done(nullptr);
  }
};

// Reads the list of targets the client asks us to save.
std::vector<std::string> TargetsToSave(Display* d, Window requestor, Atom property) {
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (property == None ||
      XGetWindowProperty(d, requestor, property, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success)
    return names;
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
    if (name) names.emplace_back(name);
    if (name) XFree(name);
  }
  if (data) XFree(data);
  return names;
}

int Manager(const std::string& logPath) {
  TClient client;
  if (!client.D) return 1;
  auto selection = TX11Selection::Open();
  if (!selection) return 1;
  Atom manager = XInternAtom(client.D, "CLIPBOARD_MANAGER", False);
  Atom saveTargets = XInternAtom(client.D, "SAVE_TARGETS", False);
  client.Take(manager);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    pollfd fds[3] = {{ConnectionNumber(client.D), POLLIN, 0},
                     {selection->ConnectionFd(), POLLIN, 0},
                     {selection->WakeFd(), POLLIN, 0}};
    if (!XPending(client.D)) poll(fds, 3, 20);
    selection->Dispatch();
    while (XPending(client.D)) {
      XEvent event;
      XNextEvent(client.D, &event);
      if (event.type != SelectionRequest) continue;
      XSelectionRequestEvent request = event.xselectionrequest;
      if (request.selection != manager || request.target != saveTargets) {
        client.Notify(request, None);
        continue;
      }
      // Fetch every target asked for, in its order, while the client serves them.
      auto source = std::make_shared<TSavedSource>();
      std::ofstream log(logPath, std::ios::app);
      for (const std::string& target : TargetsToSave(client.D, request.requestor, request.property)) {
        std::optional<TFetchResult> result;
        selection->Fetch(target, 3000ms, size_t{1} << 28, [&](TFetchResult& r) { result = std::move(r); });
        selection->ServeUntil([&] { return result.has_value(); }, TSelectionClock::now() + 5s);
        bool ok = result && result->Outcome == TFetchStatus::fsDone;
        log << target << " " << (ok ? static_cast<long>(result->Bytes.size()) : -1L) << "\n";
        if (ok) source->Saved.emplace_back(target, std::make_shared<TSelectionBytes>(std::move(result->Bytes)));
      }
      log.flush();
      selection->Own(source);
      client.Notify(request, request.property);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: clipboard_peer silent|targets-only|stall-incr TARGET... | manager LOG\n");
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "manager") return Manager(argv[2]);
  return Hostile(mode, std::vector<std::string>(argv + 2, argv + argc));
}
