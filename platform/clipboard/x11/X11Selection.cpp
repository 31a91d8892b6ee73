#include "platform/clipboard/x11/X11Selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Requests we serve wait at most this long for our own data, and an
// incremental transfer to a requestor that stops taking it is dropped.
constexpr auto kServeLimit = 10s;
constexpr auto kTransferStall = 5s;
constexpr size_t kMaxChunk = 1 << 20;
// An owner that keeps sending, but only a trickle, is given up at last.
constexpr auto kFetchLimit = 30s;

struct TDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Errors on our connection (a requestor window gone in mid-transfer) are
// expected and dropped; those of other connections go to the handler that
// was there before.
Display* GSelectionDisplay = nullptr;
XErrorHandler GPreviousHandler = nullptr;

int SelectionErrorHandler(Display* display, XErrorEvent* event) {
  if (display == GSelectionDisplay) return 0;
  return GPreviousHandler ? GPreviousHandler(display, event) : 0;
}

struct TAtoms {
  Atom Clipboard, Targets, Timestamp, Multiple, AtomPair, Incr, Manager, SaveTargets, Integer, Utf8, Fetch[4], Save;
};

}  // namespace

bool TSelectionOffer::Has(const std::string& target) const {
  return std::find(Targets.begin(), Targets.end(), target) != Targets.end();
}

struct TX11Selection::TImpl {
  TX11Selection* Self = nullptr;
  std::unique_ptr<Display, TDisplayCloser> Connection;
  Display* D = nullptr;
  Window W = 0;
  TAtoms A{};
  int XFixesEvent = 0;
  int WakePipe[2] = {-1, -1};
  size_t Chunk = 0;
  Time OwnedSince = CurrentTime;

  std::mutex PostLock;
  std::deque<std::function<void()>> Posted;

  // ---- Fetching from another owner
  struct TFetch {
    uint64_t Id = 0;
    Atom Target = 0, Property = 0;
    bool Notified = false, Incremental = false;
    std::chrono::milliseconds Stall{};
    size_t MaxBytes = 0;
    TSelectionClock::time_point Deadline, Limit;
    TFetchResult Result;
    std::function<void(TFetchResult&)> Done;
  };
  std::vector<TFetch> Fetches;
  uint64_t NextFetchId = 1;
  uint64_t OfferFetch = 0;

  // ---- Serving our data
  struct TItem {
    Atom Target = 0, Property = 0;
    bool Resolved = false;
    TSelectionBytesPtr Data;
  };
  struct TRequest {
    uint64_t Id = 0;
    Window Requestor = 0;
    Atom Selection = 0, Target = 0, Property = 0;
    Time When = CurrentTime;
    std::vector<TItem> Items;
    TSelectionClock::time_point Deadline;
  };
  std::map<uint64_t, TRequest> Requests;
  uint64_t NextRequestId = 1;
  struct TTransfer {
    Window Requestor = 0;
    Atom Property = 0, Type = 0;
    TSelectionBytesPtr Data;
    size_t Offset = 0;
    bool Finished = false;
    TSelectionClock::time_point Deadline;
  };
  std::vector<TTransfer> Transfers;

  // ---- Hand-off to a clipboard manager
  bool HandingOff = false;
  TSelectionClock::time_point HandOffDeadline;
  std::function<void(bool)> HandOffDone;

  ~TImpl() {
    if (WakePipe[0] >= 0) close(WakePipe[0]);
    if (WakePipe[1] >= 0) close(WakePipe[1]);
    if (D && GSelectionDisplay == D) {
      XSetErrorHandler(GPreviousHandler);
      GSelectionDisplay = nullptr;
    }
    if (D && W) XDestroyWindow(D, W);
  }

  Atom Intern(const std::string& name) { return XInternAtom(D, name.c_str(), False); }
  std::string Name(Atom atom) {
    if (!atom) return {};
    char* name = XGetAtomName(D, atom);
    std::string result = name ? name : "";
    if (name) XFree(name);
    return result;
  }
  Time ServerTime() {
    // A zero-length append makes the server report its time.
    XChangeProperty(D, W, A.Timestamp, A.Integer, 32, PropModeAppend, nullptr, 0);
    XSync(D, False);
    XEvent event;
    Time time = CurrentTime;
    while (XCheckTypedWindowEvent(D, W, PropertyNotify, &event))
      if (event.xproperty.atom == A.Timestamp) time = event.xproperty.time;
      else Handle(event);
    return time;
  }

  // ---- Events
  void Handle(XEvent& event) {
    if (event.type == XFixesEvent + XFixesSelectionNotify) return OwnerChanged(event);
    switch (event.type) {
      case SelectionRequest:
        return Request(event.xselectionrequest);
      case SelectionClear:
        return Cleared(event.xselectionclear);
      case SelectionNotify:
        return Notified(event.xselection);
      case PropertyNotify:
        return PropertyChanged(event.xproperty);
      default:
        return;
    }
  }

  void OwnerChanged(XEvent& event) {
    auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
    if (notify.selection != A.Clipboard) return;
    // Old news when the owner has changed again since: its own event follows.
    if (notify.owner != XGetSelectionOwner(D, A.Clipboard)) return;
    TSelectionOffer& offer = Self->FOffer;
    ++offer.Generation;
    offer.Targets.clear();
    offer.Ours = notify.owner == W && Self->FSource != nullptr;
    offer.Known = offer.Ours || notify.owner == None;
    if (offer.Ours) offer.Targets = Self->FSource->Targets();
    if (OfferFetch) Self->CancelFetch(OfferFetch);
    OfferFetch = 0;
    if (!offer.Known) {
      uint64_t generation = offer.Generation;
      OfferFetch = Self->Fetch("TARGETS", 2000ms, 1 << 20, [this, generation](TFetchResult& result) {
        OfferFetch = 0;
        TSelectionOffer& current = Self->FOffer;
        if (current.Generation != generation) return;
        current.Known = true;
        if (result.Outcome == TFetchStatus::fsDone) current.Targets = AtomNames(result.Bytes);
        if (Self->OnOfferChanged) Self->OnOfferChanged();
      });
    }
    if (Self->OnOfferChanged) Self->OnOfferChanged();
  }

  std::vector<std::string> AtomNames(const TSelectionBytes& bytes) {
    std::vector<Atom> atoms(bytes.size() / sizeof(Atom));
    std::memcpy(atoms.data(), bytes.data(), atoms.size() * sizeof(Atom));
    std::erase(atoms, Atom(None));
    std::vector<std::string> names;
    if (atoms.empty()) return names;
    std::vector<char*> raw(atoms.size(), nullptr);
    if (XGetAtomNames(D, atoms.data(), static_cast<int>(atoms.size()), raw.data())) {
      for (char* name : raw) {
        if (name) names.emplace_back(name);
        if (name) XFree(name);
      }
    }
    return names;
  }

  // ---- Fetching
  void Notified(const XSelectionEvent& event) {
    if (event.selection == A.Manager) return HandOffAnswered(event);
    if (event.selection != A.Clipboard || event.requestor != W) return;
    auto it = std::find_if(Fetches.begin(), Fetches.end(), [&](const TFetch& f) {
      return !f.Notified && f.Target == event.target && (event.property == None || f.Property == event.property);
    });
    if (it == Fetches.end()) return;
    if (event.property == None) return Finish(it->Id, TFetchStatus::fsRefused);
    it->Notified = true;
    ReadProperty(*it, true);
  }

  // Reads (and deletes) the fetch's property: the whole value, the start of
  // an incremental transfer, or one of its pieces.
  void ReadProperty(TFetch& fetch, bool first) {
    uint64_t id = fetch.Id;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units; ask for everything up to the bound.
    long units = static_cast<long>(std::min<size_t>(fetch.MaxBytes / 4 + 2, 0x1FFFFFFF));
    if (XGetWindowProperty(D, W, fetch.Property, 0, units, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success) {
      return Finish(id, TFetchStatus::fsRefused);
    }
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (after > 0) return Finish(id, TFetchStatus::fsTooLarge);
    if (first && type == A.Incr) {
      fetch.Incremental = true;
      fetch.Deadline = std::min(TSelectionClock::now() + fetch.Stall, fetch.Limit);
      return;
    }
    if (first && type == None) return Finish(id, TFetchStatus::fsRefused);
    // Xlib hands 32-bit items as longs.
    size_t itemSize = format == 32 ? sizeof(long) : format / 8;
    size_t bytes = count * itemSize;
    if (fetch.Result.Bytes.size() + bytes > fetch.MaxBytes) return Finish(id, TFetchStatus::fsTooLarge);
    if (first || fetch.Result.Type.empty()) fetch.Result.Type = Name(type);
    if (data) fetch.Result.Bytes.insert(fetch.Result.Bytes.end(), data, data + bytes);
    if (!fetch.Incremental || bytes == 0) return Finish(id, TFetchStatus::fsDone);
    fetch.Deadline = std::min(TSelectionClock::now() + fetch.Stall, fetch.Limit);
  }

  void Finish(uint64_t id, TFetchStatus status) {
    auto it = std::find_if(Fetches.begin(), Fetches.end(), [&](const TFetch& f) { return f.Id == id; });
    if (it == Fetches.end()) return;
    TFetch fetch = std::move(*it);
    Fetches.erase(it);
    XDeleteProperty(D, W, fetch.Property);
    fetch.Result.Outcome = status;
    if (status != TFetchStatus::fsDone) fetch.Result.Bytes = {};
    if (fetch.Done) fetch.Done(fetch.Result);
  }

  // Our window is both a requestor (new pieces arrive) and, when we paste
  // our own data, the window our incremental transfers go to.
  void PropertyChanged(const XPropertyEvent& event) {
    if (event.window == W && event.state == PropertyNewValue) {
      for (TFetch& fetch : Fetches)
        if (fetch.Incremental && fetch.Property == event.atom) return ReadProperty(fetch, false);
      return;
    }
    if (event.state != PropertyDelete) return;
    for (TTransfer& transfer : Transfers)
      if (transfer.Requestor == event.window && transfer.Property == event.atom) {
        SendPiece(transfer);
        break;
      }
    std::erase_if(Transfers, [](const TTransfer& t) { return t.Finished; });
  }

  // ---- Serving
  void Request(const XSelectionRequestEvent& event) {
    TRequest request;
    request.Id = NextRequestId++;
    request.Requestor = event.requestor;
    request.Selection = event.selection;
    request.Target = event.target;
    request.Property = event.property == None ? event.target : event.property;  // obsolete requestors
    request.When = event.time;
    request.Deadline = TSelectionClock::now() + kServeLimit;
    bool ours = Self->FSource && event.selection == A.Clipboard && event.owner == W &&
                (event.time == CurrentTime || OwnedSince == CurrentTime || event.time >= OwnedSince);
    if (!ours) return Reply(request, false);
    if (event.target == A.Multiple) {
      if (event.property == None) return Reply(request, false);
      for (auto [target, property] : RequestorPairs(event.requestor, event.property))
        request.Items.push_back({target, property, false, nullptr});
    } else {
      request.Items.push_back({event.target, request.Property, false, nullptr});
    }
    uint64_t id = request.Id;
    size_t count = request.Items.size();
    Requests[id] = std::move(request);
    // An item may be answered at once, and the last answer ends the request.
    for (size_t i = 0; i < count && Requests.count(id); ++i) Resolve(id, i);
  }

  std::vector<std::pair<Atom, Atom>> RequestorPairs(Window requestor, Atom property) {
    std::vector<std::pair<Atom, Atom>> pairs;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
      return pairs;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (format != 32 || !data) return pairs;
    auto* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i + 1 < count; i += 2) pairs.emplace_back(Atom(atoms[i]), Atom(atoms[i + 1]));
    return pairs;
  }

  void Resolve(uint64_t id, size_t index) {
    TItem& item = Requests.at(id).Items[index];
    auto answer = [this, id, index](TSelectionBytesPtr data) {
      auto it = Requests.find(id);
      if (it == Requests.end() || it->second.Items[index].Resolved) return;
      it->second.Items[index].Resolved = true;
      it->second.Items[index].Data = std::move(data);
      Complete(id);
    };
    if (item.Target == A.Targets) return answer(AtomList(Self->FSource ? Self->FSource->Targets() : std::vector<std::string>{}));
    if (item.Target == A.Timestamp) {
      long time = static_cast<long>(OwnedSince);
      auto bytes = std::make_shared<TSelectionBytes>(sizeof(long));
      std::memcpy(bytes->data(), &time, sizeof(long));
      return answer(bytes);
    }
    std::string target = Name(item.Target);
    std::vector<std::string> offered = Self->FSource ? Self->FSource->Targets() : std::vector<std::string>{};
    if (!Self->FSource || std::find(offered.begin(), offered.end(), target) == offered.end()) return answer(nullptr);
    Self->FSource->Produce(target, answer);
  }

  TSelectionBytesPtr AtomList(const std::vector<std::string>& targets) {
    std::vector<Atom> atoms = {A.Targets, A.Timestamp, A.Multiple};
    for (const std::string& target : targets) atoms.push_back(Intern(target));
    std::vector<long> items(atoms.begin(), atoms.end());
    auto bytes = std::make_shared<TSelectionBytes>(items.size() * sizeof(long));
    std::memcpy(bytes->data(), items.data(), bytes->size());
    return bytes;
  }

  Atom TypeOf(Atom target) {
    if (target == A.Targets) return XA_ATOM;
    if (target == A.Timestamp) return A.Integer;
    return target;
  }

  void Complete(uint64_t id) {
    auto found = Requests.find(id);
    if (found == Requests.end()) return;
    TRequest& request = found->second;
    for (const TItem& item : request.Items)
      if (!item.Resolved) return;
    bool any = false;
    for (TItem& item : request.Items) {
      if (!item.Data) continue;
      any = true;
      Put(request.Requestor, item.Property, TypeOf(item.Target), *item.Data, item.Data);
    }
    if (request.Target == A.Multiple) {
      std::vector<long> pairs;
      for (const TItem& item : request.Items) {
        pairs.push_back(static_cast<long>(item.Target));
        pairs.push_back(item.Data ? static_cast<long>(item.Property) : None);
      }
      XChangeProperty(D, request.Requestor, request.Property, A.AtomPair, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    }
    Reply(request, any || request.Target == A.Multiple);
    Requests.erase(id);
  }

  // The data into the requestor's property: at once, or in pieces when it
  // is larger than one request may carry.
  void Put(Window requestor, Atom property, Atom type, const TSelectionBytes& bytes, TSelectionBytesPtr keep) {
    int format = type == XA_ATOM || type == A.Integer ? 32 : 8;
    if (format == 32) {
      XChangeProperty(D, requestor, property, type, 32, PropModeReplace, bytes.data(),
                      static_cast<int>(bytes.size() / sizeof(long)));
      return;
    }
    if (bytes.size() <= Chunk) {
      XChangeProperty(D, requestor, property, type, 8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
      return;
    }
    XSelectInput(D, requestor, PropertyChangeMask);
    long size = static_cast<long>(bytes.size());
    XChangeProperty(D, requestor, property, A.Incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
    Transfers.push_back({requestor, property, type, std::move(keep), 0, false, TSelectionClock::now() + kTransferStall});
  }

  void SendPiece(TTransfer& transfer) {
    size_t left = transfer.Data->size() - transfer.Offset;
    size_t piece = std::min(left, Chunk);
    XChangeProperty(D, transfer.Requestor, transfer.Property, transfer.Type, 8, PropModeReplace,
                    transfer.Data->data() + transfer.Offset, static_cast<int>(piece));
    transfer.Offset += piece;
    transfer.Deadline = TSelectionClock::now() + kTransferStall;
    // The empty piece ends the transfer.
    if (piece == 0) transfer.Finished = true;
  }

  void Reply(const TRequest& request, bool granted) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = D;
    reply.xselection.requestor = request.Requestor;
    reply.xselection.selection = request.Selection;
    reply.xselection.target = request.Target;
    reply.xselection.property = granted ? request.Property : None;
    reply.xselection.time = request.When;
    XSendEvent(D, request.Requestor, False, NoEventMask, &reply);
    XFlush(D);
  }

  void Cleared(const XSelectionClearEvent& event) {
    if (event.selection != A.Clipboard || event.window != W) return;
    // Our own letting go, from before we took it again.
    if (XGetSelectionOwner(D, A.Clipboard) == W) return;
    // Transfers already started keep their data; new requests are refused.
    Self->FSource.reset();
    OwnedSince = CurrentTime;
    if (Self->OnLost) Self->OnLost();
  }

  // ---- Hand-off
  void HandOffAnswered(const XSelectionEvent& event) {
    if (event.requestor != W || event.target != A.SaveTargets || !HandingOff) return;
    EndHandOff(event.property != None);
  }
  void EndHandOff(bool saved) {
    HandingOff = false;
    auto done = std::move(HandOffDone);
    HandOffDone = nullptr;
    if (done) done(saved);
  }

  // ---- Deadlines
  void Expire() {
    auto now = TSelectionClock::now();
    std::vector<uint64_t> late;
    for (const TFetch& fetch : Fetches)
      if (fetch.Deadline <= now) late.push_back(fetch.Id);
    for (uint64_t id : late) Finish(id, TFetchStatus::fsTimedOut);
    std::vector<uint64_t> slow;
    for (auto& [id, request] : Requests)
      if (request.Deadline <= now) slow.push_back(id);
    for (uint64_t id : slow) {
      for (TItem& item : Requests.at(id).Items)
        if (!item.Resolved) item.Resolved = true;
      Complete(id);
    }
    std::erase_if(Transfers, [&](const TTransfer& t) { return t.Deadline <= now; });
    if (HandingOff && HandOffDeadline <= now) EndHandOff(false);
  }
};

std::unique_ptr<TX11Selection> TX11Selection::Open(const char* displayName) {
  auto impl = std::make_unique<TImpl>();
  impl->Connection.reset(XOpenDisplay(displayName));
  if (!impl->Connection) return nullptr;
  Display* d = impl->D = impl->Connection.get();
  int fixesError = 0;
  if (!XFixesQueryExtension(d, &impl->XFixesEvent, &fixesError)) return nullptr;
  int major = 5, minor = 0;
  XFixesQueryVersion(d, &major, &minor);
  if (pipe2(impl->WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);

  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  impl->W = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  TAtoms& a = impl->A;
  const char* names[] = {"CLIPBOARD", "TARGETS",      "TIMESTAMP", "MULTIPLE",      "ATOM_PAIR",
                         "INCR",      "CLIPBOARD_MANAGER", "SAVE_TARGETS", "INTEGER", "UTF8_STRING",
                         "OSTRANE_FETCH_0", "OSTRANE_FETCH_1", "OSTRANE_FETCH_2", "OSTRANE_FETCH_3", "OSTRANE_SAVE"};
  Atom atoms[15];
  XInternAtoms(d, const_cast<char**>(names), 15, False, atoms);
  a = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9],
       {atoms[10], atoms[11], atoms[12], atoms[13]}, atoms[14]};
  long maxUnits = XExtendedMaxRequestSize(d);
  if (maxUnits == 0) maxUnits = XMaxRequestSize(d);
  impl->Chunk = std::min<size_t>(kMaxChunk, static_cast<size_t>(maxUnits) * 4 - 1024);
  XFixesSelectSelectionInput(d, impl->W, a.Clipboard,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  if (!GSelectionDisplay) {
    GSelectionDisplay = d;
    GPreviousHandler = XSetErrorHandler(SelectionErrorHandler);
  }
  XFlush(d);
  std::unique_ptr<TX11Selection> selection(new TX11Selection(std::move(impl)));
  return selection;
}

TX11Selection::TX11Selection(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {
  FImpl->Self = this;
  // The owner when we start: XFixes reports changes only.
  Window owner = XGetSelectionOwner(FImpl->D, FImpl->A.Clipboard);
  XEvent event{};
  auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
  notify.type = FImpl->XFixesEvent + XFixesSelectionNotify;
  notify.selection = FImpl->A.Clipboard;
  notify.owner = owner;
  FImpl->OwnerChanged(event);
}

TX11Selection::~TX11Selection() {
  if (FSource) Disown();
  XSync(FImpl->D, False);
}

int TX11Selection::ConnectionFd() const { return ConnectionNumber(FImpl->D); }
int TX11Selection::WakeFd() const { return FImpl->WakePipe[0]; }

void TX11Selection::Dispatch() {
  char drain[64];
  while (read(FImpl->WakePipe[0], drain, sizeof drain) > 0) {
  }
  for (;;) {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(FImpl->PostLock);
      tasks.swap(FImpl->Posted);
    }
    for (auto& task : tasks) task();
    bool any = !tasks.empty();
    while (XPending(FImpl->D)) {
      XEvent event;
      XNextEvent(FImpl->D, &event);
      FImpl->Handle(event);
      any = true;
    }
    FImpl->Expire();
    XFlush(FImpl->D);
    if (!any) break;
  }
}

bool TX11Selection::NextDeadline(TSelectionClock::time_point& when) const {
  bool any = false;
  auto take = [&](TSelectionClock::time_point t) {
    if (!any || t < when) when = t;
    any = true;
  };
  for (const auto& fetch : FImpl->Fetches) take(fetch.Deadline);
  for (const auto& [id, request] : FImpl->Requests) take(request.Deadline);
  for (const auto& transfer : FImpl->Transfers) take(transfer.Deadline);
  if (FImpl->HandingOff) take(FImpl->HandOffDeadline);
  return any;
}

void TX11Selection::Post(std::function<void()> task) {
  {
    std::lock_guard lock(FImpl->PostLock);
    FImpl->Posted.push_back(std::move(task));
  }
  char byte = 1;
  [[maybe_unused]] ssize_t written = write(FImpl->WakePipe[1], &byte, 1);
}

bool TX11Selection::ServeUntil(const std::function<bool()>& done, TSelectionClock::time_point deadline) {
  for (;;) {
    Dispatch();
    if (done()) return true;
    auto now = TSelectionClock::now();
    if (now >= deadline) return false;
    auto until = deadline;
    TSelectionClock::time_point next;
    if (NextDeadline(next)) until = std::min(until, next);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    pollfd fds[2] = {{ConnectionFd(), POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::clamp<long long>(wait, 1, 1000)));
  }
}

void TX11Selection::Own(std::shared_ptr<TSelectionSource> source) {
  Time time = FImpl->ServerTime();
  FSource = std::move(source);
  XSetSelectionOwner(FImpl->D, FImpl->A.Clipboard, FImpl->W, time);
  if (XGetSelectionOwner(FImpl->D, FImpl->A.Clipboard) != FImpl->W) {
    FSource.reset();
    return;
  }
  FImpl->OwnedSince = time;
  // Known at once; the XFixes event that follows says the same.
  FOffer.Ours = true;
  FOffer.Known = true;
  FOffer.Targets = FSource->Targets();
}

void TX11Selection::Disown() {
  if (!FSource) return;
  FSource.reset();
  // Only while it is still ours: another owner keeps what it took.
  if (XGetSelectionOwner(FImpl->D, FImpl->A.Clipboard) != FImpl->W) return;
  FOffer.Ours = false;
  FOffer.Known = true;
  FOffer.Targets.clear();
  XSetSelectionOwner(FImpl->D, FImpl->A.Clipboard, None, FImpl->ServerTime());
  FImpl->OwnedSince = CurrentTime;
  XFlush(FImpl->D);
}

uint64_t TX11Selection::Fetch(const std::string& target, std::chrono::milliseconds stall, size_t maxBytes,
                              std::function<void(TFetchResult&)> done) {
  TImpl::TFetch fetch;
  fetch.Id = FImpl->NextFetchId++;
  fetch.Target = FImpl->Intern(target);
  // A property of its own for each fetch under way.
  std::vector<Atom> used;
  for (const auto& f : FImpl->Fetches) used.push_back(f.Property);
  fetch.Property = FImpl->A.Fetch[0];
  for (Atom candidate : FImpl->A.Fetch)
    if (std::find(used.begin(), used.end(), candidate) == used.end()) {
      fetch.Property = candidate;
      break;
    }
  fetch.Stall = stall;
  fetch.MaxBytes = maxBytes;
  fetch.Deadline = TSelectionClock::now() + stall;
  fetch.Limit = TSelectionClock::now() + std::max<TSelectionClock::duration>(stall, kFetchLimit);
  fetch.Done = std::move(done);
  uint64_t id = fetch.Id;
  XDeleteProperty(FImpl->D, FImpl->W, fetch.Property);
  XConvertSelection(FImpl->D, FImpl->A.Clipboard, fetch.Target, fetch.Property, FImpl->W, CurrentTime);
  XFlush(FImpl->D);
  FImpl->Fetches.push_back(std::move(fetch));
  return id;
}

void TX11Selection::CancelFetch(uint64_t id) {
  std::erase_if(FImpl->Fetches, [&](const TImpl::TFetch& f) { return f.Id == id; });
}

bool TX11Selection::ManagerPresent() const { return XGetSelectionOwner(FImpl->D, FImpl->A.Manager) != None; }

void TX11Selection::HandOff(const std::vector<std::string>& targets, std::chrono::milliseconds limit,
                            std::function<void(bool)> done) {
  if (!FSource || !ManagerPresent()) return done(false);
  std::vector<long> atoms;
  for (const std::string& target : targets) atoms.push_back(static_cast<long>(FImpl->Intern(target)));
  XChangeProperty(FImpl->D, FImpl->W, FImpl->A.Save, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  FImpl->HandingOff = true;
  FImpl->HandOffDeadline = TSelectionClock::now() + limit;
  FImpl->HandOffDone = std::move(done);
  XConvertSelection(FImpl->D, FImpl->A.Manager, FImpl->A.SaveTargets, FImpl->A.Save, FImpl->W, FImpl->ServerTime());
  XFlush(FImpl->D);
}

bool TX11Selection::Busy() const {
  return !FImpl->Fetches.empty() || !FImpl->Requests.empty() || !FImpl->Transfers.empty() || FImpl->HandingOff;
}
