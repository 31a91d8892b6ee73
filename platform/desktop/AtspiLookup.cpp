// Look-ups on the AT-SPI2 accessibility bus through libatspi. libatspi is
// not thread-safe and its calls block until the other program answers, so
// all of it runs on one worker thread with a GLib main context of its own;
// callers hand over one job at a time and wait for it within their budget,
// and a job whose caller gave up is finished and dropped. Calls to a
// program that does not answer end after libatspi's method timeout, so a
// stuck program holds the worker for a moment, not for good.

// Our headers first: X11 defines macros (None, Bool, Status) that the
// platform headers would trip over.
// clang-format off
#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/AccessiblePick.h"
#include "platform/desktop/AccessibleScale.h"
#include "platform/desktop/AtspiSwitch.h"
// clang-format on

#include <X11/Xlib.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// A method call to another program ends after this long; a program that
// registered only now gets a little longer.
constexpr int MethodTimeoutMs = 100;
constexpr int StartupTimeoutMs = 500;
// Bounds on what one look-up walks.
constexpr int MaxDepth = 64;
constexpr int MaxChildren = 512;
constexpr int MaxListed = 4000;
// A top-level's reported extents match X's rectangle of the client or of
// its frame within this many pixels, summed over the four sides.
constexpr long MatchTolerance = 32;

struct TUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using TAccessiblePtr = std::unique_ptr<AtspiAccessible, TUnref>;
using TComponentPtr = std::unique_ptr<AtspiComponent, TUnref>;
using TStateSetPtr = std::unique_ptr<AtspiStateSet, TUnref>;

// An error of one call, dropped when it goes out of scope.
class TGError {
 public:
  ~TGError() { Clear(); }
  GError** operator&() {
    Clear();
    return &FError;
  }
  explicit operator bool() const { return FError != nullptr; }

 private:
  void Clear() {
    if (FError) g_error_free(FError);
    FError = nullptr;
  }
  GError* FError = nullptr;
};

struct TGFree {
  void operator()(void* p) const { g_free(p); }
};

std::string NameOf(AtspiAccessible* accessible) {
  TGError error;
  std::unique_ptr<gchar, TGFree> name(atspi_accessible_get_name(accessible, &error));
  return name && !error ? std::string(name.get()) : std::string();
}

std::string RoleNameOf(AtspiAccessible* accessible) {
  TGError error;
  std::unique_ptr<gchar, TGFree> name(atspi_accessible_get_role_name(accessible, &error));
  return name && !error ? std::string(name.get()) : std::string();
}

// Shown on the screen. A toolkit that cannot tell where its windows are
// (GTK 4) does not mark its controls showing, only visible.
bool IsShowing(AtspiAccessible* accessible, bool visibleIsShowing = false) {
  TStateSetPtr states(atspi_accessible_get_state_set(accessible));
  return states && (visibleIsShowing || atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) &&
         atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE);
}

bool IsEditable(AtspiAccessible* accessible) {
  TStateSetPtr states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
}

// The extents as the program reports them, on the screen or relative to
// its top-level's window.
std::optional<RECT> ExtentsOf(AtspiAccessible* accessible, AtspiCoordType type = ATSPI_COORD_TYPE_SCREEN) {
  TComponentPtr component(atspi_accessible_get_component_iface(accessible));
  if (!component) return std::nullopt;
  TGError error;
  std::unique_ptr<AtspiRect, TGFree> extents(atspi_component_get_extents(component.get(), type, &error));
  if (!extents || error) return std::nullopt;
  // Reported by another program: keep the sums inside 32 bits.
  auto clampCoord = [](long v) { return static_cast<LONG>(std::clamp(v, -(1L << 24), 1L << 24)); };
  long x = extents->x, y = extents->y, w = std::max(0, extents->width), h = std::max(0, extents->height);
  return RECT{clampCoord(x), clampCoord(y), clampCoord(x + w), clampCoord(y + h)};
}

TAccessibleRole RoleOf(AtspiAccessible* accessible) {
  TGError error;
  AtspiRole role = atspi_accessible_get_role(accessible, &error);
  if (error) return TAccessibleRole::Other;
  switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return TAccessibleRole::Window;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
      return TAccessibleRole::Button;
    case ATSPI_ROLE_CHECK_BOX:
      return TAccessibleRole::CheckBox;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
      return TAccessibleRole::Entry;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
      // Toolkits give a one-line field this role; editable it is an entry.
      return IsEditable(accessible) ? TAccessibleRole::Entry : TAccessibleRole::Text;
    case ATSPI_ROLE_COMBO_BOX:
      return TAccessibleRole::ComboBox;
    case ATSPI_ROLE_SLIDER:
      return TAccessibleRole::Slider;
    case ATSPI_ROLE_PAGE_TAB:
      return TAccessibleRole::Tab;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
      return TAccessibleRole::MenuItem;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_TREE:
      return TAccessibleRole::List;
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
      return TAccessibleRole::Table;
    case ATSPI_ROLE_TOOL_BAR:
      return TAccessibleRole::ToolBar;
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_GROUPING:
      return TAccessibleRole::Group;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_PARAGRAPH:
      return TAccessibleRole::Text;
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_IMAGE:
      return TAccessibleRole::Icon;
    default:
      return TAccessibleRole::Other;
  }
}

TAccessiblePathNode PathNodeOf(AtspiAccessible* accessible) {
  TAccessiblePathNode node{RoleOf(accessible), {}};
  // Only a group's caption matters to the choice; skip the others' round trip.
  if (node.Role == TAccessibleRole::Group) node.Name = NameOf(accessible);
  return node;
}

// A program's top-level, and how its extents map to the screen.
struct TTopLevel {
  TAccessiblePtr Node;
  TAccessibleScale Scale;
  // Its toolkit reports extents relative to the window only (GTK 4): it
  // marks nothing showing and finds nothing at a point either.
  bool WindowRelative = false;
};

bool Holds(const RECT& r, POINT p) { return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom; }

// The first visible child whose extents hold the point, for a toolkit that
// does not answer what lies at a point.
TAccessiblePtr ChildHolding(AtspiAccessible* parent, POINT point) {
  TGError error;
  int count = std::min(atspi_accessible_get_child_count(parent, &error), MaxChildren);
  for (int i = 0; i < count && !error; ++i) {
    TAccessiblePtr child(atspi_accessible_get_child_at_index(parent, i, &error));
    if (!child || error || !IsShowing(child.get(), true)) continue;
    auto extents = ExtentsOf(child.get());
    if (extents && Holds(*extents, point)) return child;
  }
  return nullptr;
}

// How a top-level's extents, matched to the window on the screen, map to
// the screen. Scaled, a toolkit that reports extents relative to its window
// too (GTK 3) tells through them the logical origin it gives the window's
// inside, which it rounds the way its children's extents are; otherwise the
// top-level's own origin is the one matched.
TAccessibleScale ScaleOf(AtspiAccessible* top, const RECT& extents, const TAccessibleMatch& match,
                         const TAccessibleWindow& window) {
  TAccessibleScale scale;
  const POINT origin{extents.left, extents.top};
  if (match.Relative)
    return TAccessibleScale{match.Factor, origin, POINT{window.ClientRect.left, window.ClientRect.top}};
  // Unscaled, the extents are the screen's as they are.
  if (match.Factor == 1) return scale;
  scale.Factor = match.Factor;
  scale.Logical = origin;
  scale.Screen = POINT{match.Matched.left, match.Matched.top};
  auto relative = ExtentsOf(top, ATSPI_COORD_TYPE_WINDOW);
  if (relative && (relative->left != extents.left || relative->top != extents.top)) {
    scale.Logical = POINT{extents.left - relative->left, extents.top - relative->top};
    scale.Screen = POINT{window.ClientRect.left, window.ClientRect.top};
  }
  return scale;
}

// One job for the worker, and what it found.
struct TJob {
  enum class TKind { Pick, List, Application };
  uint64_t Id = 0;
  TKind Kind = TKind::Pick;
  TAccessibleWindow Window;
  POINT Point{};
  TClock::time_point Deadline;
};

class TAtspiLookup : public TAccessibleLookup {
 public:
  TAtspiLookup() : FContext(g_main_context_new()) {
    FThread = std::thread([this] { Run(); });
  }
  ~TAtspiLookup() override;

  std::optional<RECT> ControlAt(const TAccessibleWindow& window, POINT point, std::chrono::milliseconds budget,
                                const std::atomic<bool>* cancel) override;
  std::vector<TAccessibleComponent> Components(const TAccessibleWindow& window,
                                               std::chrono::milliseconds budget) override;
  bool PublishesNothing(const TAccessibleWindow& window, std::chrono::milliseconds budget) override;
  void WaitStarted(std::chrono::milliseconds wait) override {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, wait, [&] { return FState != TState::Starting; });
  }
  void SwitchOn() override {
    std::lock_guard lock(FMutex);
    AskForSwitch();
  }
  void WakeWaiters() override {
    std::lock_guard lock(FMutex);
    FChanged.notify_all();
  }

 private:
  enum class TState { Starting, Ready, Gone };
  // The desktop's accessibility is switched on once something wants
  // controls: the window once it shows, or the first look-up.
  enum class TSwitch { Unasked, Asked, Done };

  // With the mutex held.
  void AskForSwitch() {
    if (FSwitchState != TSwitch::Unasked) return;
    FSwitchState = TSwitch::Asked;
    g_main_context_wakeup(FContext);
  }

  // Hands the job over and waits for its result; false when there is no
  // bus, the worker is stuck on an earlier job, the deadline passed or the
  // caller cancelled.
  bool RunJob(TJob job, const std::atomic<bool>* cancel, std::unique_lock<std::mutex>& lock);
  void Run();
  bool Start();
  void Work(const TJob& job);
  // The program's top-level that X's window is, found by process and
  // extents at the program's scale.
  std::optional<TTopLevel> FindTopLevel(const TAccessibleWindow& window, TClock::time_point deadline);
  uint32_t ProcessOf(AtspiAccessible* application);
  std::optional<RECT> Pick(const TJob& job);
  std::vector<TAccessibleComponent> List(const TJob& job);
  bool HasNoApplication(const TJob& job);

  std::mutex FMutex;
  std::condition_variable FChanged;
  TState FState = TState::Starting;
  std::optional<TJob> FWaiting;  // handed over, not taken yet
  std::optional<TJob> FRunning;  // being worked on
  uint64_t FLastId = 0;
  uint64_t FDoneId = 0;
  std::optional<RECT> FDoneRect;
  std::vector<TAccessibleComponent> FDoneList;
  bool FDoneNone = false;
  bool FStop = false;
  bool FExited = false;
  GMainContext* FContext;
  std::thread FThread;
  TSwitch FSwitchState = TSwitch::Unasked;
  std::unique_ptr<TAccessibilitySwitch> FSwitch;
  // Worker only: the process of each application, and the scale factor
  // its last top-level matched at, by bus name.
  std::map<std::string, uint32_t> FProcesses;
  std::map<std::string, double> FFactors;
};

TAtspiLookup::~TAtspiLookup() {
  {
    std::unique_lock lock(FMutex);
    // Accessibility goes back off first, whatever the worker is doing.
    std::unique_ptr<TAccessibilitySwitch> restore = std::move(FSwitch);
    restore.reset();
    FStop = true;
    g_main_context_wakeup(FContext);
    // A call to a program that does not answer ends within its timeout.
    FChanged.wait_for(lock, std::chrono::milliseconds(4 * MethodTimeoutMs), [&] { return FExited; });
    if (!FExited) {
      // Still inside the library at exit: leave it to the end of the process.
      FThread.detach();
      return;
    }
  }
  FThread.join();
  g_main_context_unref(FContext);
}

bool TAtspiLookup::RunJob(TJob job, const std::atomic<bool>* cancel, std::unique_lock<std::mutex>& lock) {
  auto cancelled = [&] { return cancel && cancel->load(); };
  // One job at a time: wait, within this job's own budget, for the worker
  // to be free. A job another caller gave up on ends soon: its own calls
  // stop at its deadline, each after libatspi's method timeout at most.
  FChanged.wait_until(lock, job.Deadline, [&] {
    if (FState == TState::Gone || cancelled()) return true;
    return FState == TState::Ready && !FWaiting && !FRunning;
  });
  if (FState != TState::Ready || cancelled() || FWaiting || FRunning) return false;
  job.Id = ++FLastId;
  AskForSwitch();
  FWaiting = job;
  g_main_context_wakeup(FContext);
  FChanged.wait_until(lock, job.Deadline, [&] { return FDoneId >= job.Id || cancelled(); });
  return FDoneId == job.Id;
}

std::optional<RECT> TAtspiLookup::ControlAt(const TAccessibleWindow& window, POINT point,
                                            std::chrono::milliseconds budget, const std::atomic<bool>* cancel) {
  TJob job;
  job.Window = window;
  job.Point = point;
  job.Deadline = TClock::now() + budget;
  std::unique_lock lock(FMutex);
  if (!RunJob(job, cancel, lock)) return std::nullopt;
  return FDoneRect;
}

std::vector<TAccessibleComponent> TAtspiLookup::Components(const TAccessibleWindow& window,
                                                           std::chrono::milliseconds budget) {
  TJob job;
  job.Kind = TJob::TKind::List;
  job.Window = window;
  job.Deadline = TClock::now() + budget;
  std::unique_lock lock(FMutex);
  if (!RunJob(job, nullptr, lock)) return {};
  return std::move(FDoneList);
}

bool TAtspiLookup::PublishesNothing(const TAccessibleWindow& window, std::chrono::milliseconds budget) {
  TJob job;
  job.Kind = TJob::TKind::Application;
  job.Window = window;
  job.Deadline = TClock::now() + budget;
  std::unique_lock lock(FMutex);
  return RunJob(job, nullptr, lock) && FDoneNone;
}

void IgnoreLibraryWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

bool TAtspiLookup::Start() {
  // The library warns on standard error when it cannot reach the bus; that
  // only means there are no controls to find, and the command line's
  // standard error is for the program's own messages.
  const auto warnings = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
  for (const char* domain : {"dbind", "atspi"}) g_log_set_handler(domain, warnings, IgnoreLibraryWarning, nullptr);
  atspi_set_timeout(MethodTimeoutMs, StartupTimeoutMs);
  if (atspi_init() > 1) return false;
  // libatspi watches its connection on GLib's default context; move it to
  // this thread's own, which only this thread runs.
  atspi_set_main_context(FContext);
  TAccessiblePtr desktop(atspi_get_desktop(0));
  if (!desktop) return false;
  TGError error;
  atspi_accessible_get_child_count(desktop.get(), &error);
  return !error;
}

void TAtspiLookup::Run() {
  g_main_context_push_thread_default(FContext);
  bool started = Start();
  {
    std::lock_guard lock(FMutex);
    FState = started ? TState::Ready : TState::Gone;
    FChanged.notify_all();
  }
  while (started) {
    std::optional<TJob> job;
    bool switchOn = false;
    {
      std::lock_guard lock(FMutex);
      if (FStop) break;
      switchOn = FSwitchState == TSwitch::Asked;
      job.swap(FWaiting);
      FRunning = job;
    }
    if (switchOn) {
      // So that Qt programs started from now on publish their controls.
      auto switched = TAccessibilitySwitch::SwitchOnIfOff(std::chrono::milliseconds(StartupTimeoutMs));
      std::lock_guard lock(FMutex);
      FSwitch = std::move(switched);
      FSwitchState = TSwitch::Done;
      FChanged.notify_all();
    }
    if (!job) {
      // Events of the bus, and the wake-up of a new job or of the end.
      g_main_context_iteration(FContext, TRUE);
      continue;
    }
    Work(*job);
  }
  if (started) atspi_exit();
  g_main_context_pop_thread_default(FContext);
  std::lock_guard lock(FMutex);
  FExited = true;
  FChanged.notify_all();
}

void TAtspiLookup::Work(const TJob& job) {
  std::optional<RECT> rect;
  std::vector<TAccessibleComponent> list;
  bool none = false;
  // A job whose caller stopped waiting meanwhile is not worth starting.
  if (TClock::now() >= job.Deadline) {
  } else if (job.Kind == TJob::TKind::List) {
    list = List(job);
  } else if (job.Kind == TJob::TKind::Application) {
    none = HasNoApplication(job);
  } else {
    rect = Pick(job);
  }
  // Keep up with the bus's events, so its queue does not grow while jobs follow each other.
  while (g_main_context_iteration(FContext, FALSE)) {
  }
  std::lock_guard lock(FMutex);
  FRunning.reset();
  FDoneId = job.Id;
  FDoneRect = rect;
  FDoneList = std::move(list);
  FDoneNone = none;
  FChanged.notify_all();
}

uint32_t TAtspiLookup::ProcessOf(AtspiAccessible* application) {
  AtspiApplication* app = application->parent.app;
  std::string bus = app && app->bus_name ? app->bus_name : "";
  if (!bus.empty()) {
    auto found = FProcesses.find(bus);
    if (found != FProcesses.end()) return found->second;
  }
  TGError error;
  uint32_t pid = atspi_accessible_get_process_id(application, &error);
  if (error) return 0;
  if (!bus.empty()) FProcesses[bus] = pid;
  return pid;
}

std::optional<TTopLevel> TAtspiLookup::FindTopLevel(const TAccessibleWindow& window, TClock::time_point deadline) {
  if (window.ProcessId == 0) return std::nullopt;
  TAccessiblePtr desktop(atspi_get_desktop(0));
  if (!desktop) return std::nullopt;
  TGError error;
  int apps = std::min(atspi_accessible_get_child_count(desktop.get(), &error), MaxChildren);
  TAccessiblePtr best;
  RECT bestExtents{};
  std::optional<TAccessibleMatch> bestMatch;
  std::string bestBus;
  for (int i = 0; i < apps && !error && TClock::now() < deadline; ++i) {
    TAccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    if (!app || error || ProcessOf(app.get()) != window.ProcessId) continue;
    const std::string bus = app->parent.app && app->parent.app->bus_name ? app->parent.app->bus_name : "";
    auto cached = FFactors.find(bus);
    const std::optional<double> known = cached != FFactors.end() ? std::optional(cached->second) : std::nullopt;
    int tops = std::min(atspi_accessible_get_child_count(app.get(), &error), MaxChildren);
    for (int j = 0; j < tops && !error && TClock::now() < deadline; ++j) {
      TAccessiblePtr top(atspi_accessible_get_child_at_index(app.get(), j, &error));
      if (!top || error || !IsShowing(top.get())) continue;
      auto extents = ExtentsOf(top.get());
      if (!extents) continue;
      auto match = MatchReportedTopLevel(*extents, window.ClientRect, window.FrameRect, known, MatchTolerance);
      if (!match || (bestMatch && match->Distance >= bestMatch->Distance)) continue;
      best = std::move(top);
      bestExtents = *extents;
      bestMatch = match;
      bestBus = bus;
    }
  }
  if (!best) return std::nullopt;
  if (!bestBus.empty()) FFactors[bestBus] = bestMatch->Factor;
  TAccessibleScale scale = ScaleOf(best.get(), bestExtents, *bestMatch, window);
  return TTopLevel{std::move(best), scale, bestMatch->Relative};
}

// Only a walk over every application within the deadline tells that none
// is the window's program.
bool TAtspiLookup::HasNoApplication(const TJob& job) {
  if (job.Window.ProcessId == 0) return false;
  TAccessiblePtr desktop(atspi_get_desktop(0));
  if (!desktop) return false;
  TGError error;
  int apps = atspi_accessible_get_child_count(desktop.get(), &error);
  if (error || apps > MaxChildren) return false;
  for (int i = 0; i < apps; ++i) {
    if (TClock::now() >= job.Deadline) return false;
    TAccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    if (error) return false;
    if (app && ProcessOf(app.get()) == job.Window.ProcessId) return false;
  }
  return true;
}

std::optional<RECT> TAtspiLookup::Pick(const TJob& job) {
  auto found = FindTopLevel(job.Window, job.Deadline);
  if (!found) return std::nullopt;
  TAccessiblePtr& top = found->Node;
  const POINT point = found->Scale.ToLogical(job.Point);
  // Down to the deepest showing component at the point.
  TAccessiblePtr deepest(static_cast<AtspiAccessible*>(g_object_ref(top.get())));
  for (int depth = 0; depth < MaxDepth && TClock::now() < job.Deadline; ++depth) {
    TAccessiblePtr child;
    if (found->WindowRelative) {
      child = ChildHolding(deepest.get(), point);
    } else {
      TComponentPtr component(atspi_accessible_get_component_iface(deepest.get()));
      if (!component) break;
      TGError error;
      child.reset(
          atspi_component_get_accessible_at_point(component.get(), point.x, point.y, ATSPI_COORD_TYPE_SCREEN, &error));
      if (error || (child && !IsShowing(child.get()))) break;
    }
    if (!child || child.get() == deepest.get()) break;
    deepest = std::move(child);
  }
  // Some toolkits answer with the deepest component at once; the path up
  // to the top-level gives the ancestors the choice needs.
  std::vector<TAccessiblePtr> chain;
  chain.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(deepest.get())));
  while (chain.back().get() != top.get()) {
    if (static_cast<int>(chain.size()) > MaxDepth || TClock::now() >= job.Deadline) return std::nullopt;
    TGError error;
    TAccessiblePtr parent(atspi_accessible_get_parent(chain.back().get(), &error));
    if (!parent || error) return std::nullopt;
    chain.push_back(std::move(parent));
  }
  std::reverse(chain.begin(), chain.end());
  std::vector<TAccessiblePathNode> path;
  for (auto& node : chain) path.push_back(PathNodeOf(node.get()));
  auto picked = PickAccessible(path);
  if (!picked) return std::nullopt;
  auto extents = ExtentsOf(chain[*picked].get());
  if (!extents) return std::nullopt;
  return found->Scale.ToScreen(*extents);
}

std::vector<TAccessibleComponent> TAtspiLookup::List(const TJob& job) {
  std::vector<TAccessibleComponent> list;
  auto found = FindTopLevel(job.Window, job.Deadline);
  if (!found) return list;
  TAccessiblePtr top(static_cast<AtspiAccessible*>(g_object_ref(found->Node.get())));
  struct TFrame {
    TAccessiblePtr Node;
    int Next = 0, Count = 0;
  };
  std::vector<TFrame> stack;
  std::vector<TAccessiblePathNode> path{PathNodeOf(top.get())};
  TGError error;
  stack.push_back({std::move(top), 0, 0});
  stack.back().Count = std::min(atspi_accessible_get_child_count(stack.back().Node.get(), &error), MaxChildren);
  while (!stack.empty() && static_cast<int>(list.size()) < MaxListed && TClock::now() < job.Deadline) {
    TFrame& frame = stack.back();
    if (frame.Next >= frame.Count || static_cast<int>(stack.size()) > MaxDepth) {
      stack.pop_back();
      path.pop_back();
      continue;
    }
    TAccessiblePtr child(atspi_accessible_get_child_at_index(frame.Node.get(), frame.Next++, &error));
    if (!child || error || !IsShowing(child.get(), found->WindowRelative)) continue;
    auto extents = ExtentsOf(child.get());
    if (!extents) continue;
    path.push_back(PathNodeOf(child.get()));
    TAccessibleComponent component;
    component.Name = NameOf(child.get());
    component.Role = RoleNameOf(child.get());
    component.Rect = found->Scale.ToScreen(*extents);
    component.Depth = static_cast<int>(stack.size());
    component.Picked = PickAccessible(path) == path.size() - 1;
    list.push_back(std::move(component));
    int count = std::min(atspi_accessible_get_child_count(child.get(), &error), MaxChildren);
    stack.push_back({std::move(child), 0, error ? 0 : count});
  }
  return list;
}

// Whether the user wants controls looked up and an accessibility bus can be
// reached without starting one: its address is given, or the bus launcher
// published it on the root window, or a session bus runs that can tell it.
// Never lets D-Bus autolaunch a session bus. NO_AT_BRIDGE only keeps a
// program from publishing its own controls; it is not about reading others'.
bool AccessibilityBusReachable() {
  const char* off = std::getenv("OSTRANE_NO_ACCESSIBILITY");
  if (off && std::strcmp(off, "1") == 0) return false;
  if (std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Atom property = XInternAtom(display, "AT_SPI_BUS", True);
  bool found = false;
  if (property != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success)
      found = data && count > 0;
    if (data) XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

}  // namespace

TAccessibleLookup& AccessibleLookup() {
  static std::unique_ptr<TAccessibleLookup> lookup = []() -> std::unique_ptr<TAccessibleLookup> {
    if (!AccessibilityBusReachable()) return std::make_unique<TNullAccessibleLookup>();
    return std::make_unique<TAtspiLookup>();
  }();
  return *lookup;
}

void StartAccessibleLookup(std::chrono::milliseconds wait) { AccessibleLookup().WaitStarted(wait); }

void SwitchAccessibilityOn() { AccessibleLookup().SwitchOn(); }
