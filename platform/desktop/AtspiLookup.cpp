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

bool IsShowing(AtspiAccessible* accessible) {
  TStateSetPtr states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) &&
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
};

// How a top-level's extents, matched to the window on the screen at the
// factor, map to the screen. A toolkit that reports extents relative to its
// window too (GTK) tells through them the logical origin it gives the
// window's inside, which it rounds the way its children's extents are;
// otherwise the top-level's own origin is the one matched.
TAccessibleScale ScaleOf(AtspiAccessible* top, const RECT& extents, double factor, const RECT& matched,
                         const TAccessibleWindow& window) {
  TAccessibleScale scale;
  // Unscaled, the extents are the screen's as they are.
  if (factor == 1) return scale;
  scale.Factor = factor;
  scale.Logical = POINT{extents.left, extents.top};
  scale.Screen = POINT{matched.left, matched.top};
  auto relative = ExtentsOf(top, ATSPI_COORD_TYPE_WINDOW);
  if (relative && (relative->left != extents.left || relative->top != extents.top)) {
    scale.Logical = POINT{extents.left - relative->left, extents.top - relative->top};
    scale.Screen = POINT{window.ClientRect.left, window.ClientRect.top};
  }
  return scale;
}

// One job for the worker, and what it found.
struct TJob {
  uint64_t Id = 0;
  bool List = false;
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
  void WaitStarted(std::chrono::milliseconds wait) override {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, wait, [&] { return FState != TState::Starting; });
  }
  void WakeWaiters() override {
    std::lock_guard lock(FMutex);
    FChanged.notify_all();
  }

 private:
  enum class TState { Starting, Ready, Gone };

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

  std::mutex FMutex;
  std::condition_variable FChanged;
  TState FState = TState::Starting;
  std::optional<TJob> FWaiting;  // handed over, not taken yet
  std::optional<TJob> FRunning;  // being worked on
  uint64_t FLastId = 0;
  uint64_t FDoneId = 0;
  std::optional<RECT> FDoneRect;
  std::vector<TAccessibleComponent> FDoneList;
  bool FStop = false;
  bool FExited = false;
  GMainContext* FContext;
  std::thread FThread;
  // Worker only: the process of each application, and the scale factor
  // its last top-level matched at, by bus name.
  std::map<std::string, uint32_t> FProcesses;
  std::map<std::string, double> FFactors;
};

TAtspiLookup::~TAtspiLookup() {
  {
    std::unique_lock lock(FMutex);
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
  job.List = true;
  job.Window = window;
  job.Deadline = TClock::now() + budget;
  std::unique_lock lock(FMutex);
  if (!RunJob(job, nullptr, lock)) return {};
  return std::move(FDoneList);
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
    {
      std::lock_guard lock(FMutex);
      if (FStop) break;
      job.swap(FWaiting);
      FRunning = job;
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
  // A job whose caller stopped waiting meanwhile is not worth starting.
  if (TClock::now() >= job.Deadline) {
  } else if (job.List) {
    list = List(job);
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

// A window whose program reports extents relative to it, placed where
// those extents put it: at the origin.
TAccessibleWindow AtReportedOrigin(TAccessibleWindow window) {
  const LONG dx = window.ClientRect.left, dy = window.ClientRect.top;
  for (RECT* r : {&window.ClientRect, &window.FrameRect}) *r = RECT{r->left - dx, r->top - dy, r->right - dx, r->bottom - dy};
  return window;
}

std::optional<TTopLevel> TAtspiLookup::FindTopLevel(const TAccessibleWindow& onScreen, TClock::time_point deadline) {
  if (onScreen.ProcessId == 0) return std::nullopt;
  const TAccessibleWindow window = onScreen.RelativeExtents ? AtReportedOrigin(onScreen) : onScreen;
  TAccessiblePtr desktop(atspi_get_desktop(0));
  if (!desktop) return std::nullopt;
  TGError error;
  int apps = std::min(atspi_accessible_get_child_count(desktop.get(), &error), MaxChildren);
  TAccessiblePtr best;
  RECT bestExtents{};
  const RECT* bestMatched = nullptr;
  double bestFactor = 1;
  std::string bestBus;
  long bestDistance = MatchTolerance + 1;
  for (int i = 0; i < apps && !error && TClock::now() < deadline; ++i) {
    TAccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    if (!app || error || ProcessOf(app.get()) != window.ProcessId) continue;
    const std::string bus = app->parent.app && app->parent.app->bus_name ? app->parent.app->bus_name : "";
    auto cached = FFactors.find(bus);
    int tops = std::min(atspi_accessible_get_child_count(app.get(), &error), MaxChildren);
    for (int j = 0; j < tops && !error && TClock::now() < deadline; ++j) {
      TAccessiblePtr top(atspi_accessible_get_child_at_index(app.get(), j, &error));
      if (!top || error || !IsShowing(top.get())) continue;
      auto extents = ExtentsOf(top.get());
      if (!extents) continue;
      bool improved = false;
      for (const RECT* onScreen : {&window.ClientRect, &window.FrameRect}) {
        // Factor 1 first, so that an unscaled program keeps it on a tie.
        std::optional<double> factors[] = {1.0, cached != FFactors.end() ? std::optional(cached->second) : std::nullopt,
                                           ScaleFactorBetween(*extents, *onScreen)};
        for (const auto& factor : factors) {
          if (!factor) continue;
          long distance = ScaledDistance(*extents, *onScreen, *factor);
          if (distance >= bestDistance) continue;
          bestDistance = distance;
          bestExtents = *extents;
          bestMatched = onScreen;
          bestFactor = *factor;
          bestBus = bus;
          improved = true;
        }
      }
      if (improved) best = std::move(top);
    }
  }
  if (!best) return std::nullopt;
  if (!bestBus.empty()) FFactors[bestBus] = bestFactor;
  TAccessibleScale scale = ScaleOf(best.get(), bestExtents, bestFactor, *bestMatched, window);
  // Relative extents move with the window: its origin added maps them.
  scale.Screen.x += onScreen.ClientRect.left - window.ClientRect.left;
  scale.Screen.y += onScreen.ClientRect.top - window.ClientRect.top;
  return TTopLevel{std::move(best), scale};
}

std::optional<RECT> TAtspiLookup::Pick(const TJob& job) {
  auto found = FindTopLevel(job.Window, job.Deadline);
  if (!found) return std::nullopt;
  TAccessiblePtr& top = found->Node;
  const POINT point = found->Scale.ToLogical(job.Point);
  // Down to the deepest showing component at the point.
  TAccessiblePtr deepest(static_cast<AtspiAccessible*>(g_object_ref(top.get())));
  for (int depth = 0; depth < MaxDepth && TClock::now() < job.Deadline; ++depth) {
    TComponentPtr component(atspi_accessible_get_component_iface(deepest.get()));
    if (!component) break;
    TGError error;
    TAccessiblePtr child(
        atspi_component_get_accessible_at_point(component.get(), point.x, point.y, ATSPI_COORD_TYPE_SCREEN, &error));
    if (!child || error || child.get() == deepest.get() || !IsShowing(child.get())) break;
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
  TAccessiblePtr top = std::move(found->Node);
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
    if (!child || error || !IsShowing(child.get())) continue;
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

// Whether an accessibility bus can be reached without starting one: its
// address is given, or the bus launcher published it on the root window,
// or a session bus runs that can tell it. Never lets D-Bus autolaunch a
// session bus.
bool AccessibilityBusReachable() {
  const char* bridge = std::getenv("NO_AT_BRIDGE");
  if (bridge && std::strcmp(bridge, "1") == 0) return false;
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
