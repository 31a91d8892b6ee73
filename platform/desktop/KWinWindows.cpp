#include "platform/desktop/KWinWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/desktop/DBusClient.h"
#include "platform/desktop/JsonValue.h"

namespace {

constexpr const char* ReportPath = "/org/ostrane/KWinWindows";
constexpr const char* ReportInterface = "org.ostrane.KWinWindows";
constexpr const char* ReportMember = "Report";

// KWin 5.27's scripting: windows in stacking order from the bottom, their
// frame and buffer (the surface, with a client-drawn shadow where there is
// one), on the current desktop and not minimised.
// KWin's layer above all others, where layer-shell overlays such as our
// pick outline show; they take no input and are no windows to capture.
constexpr int64_t OverlayLayer = 10;
constexpr const char* Script = R"(
(function () {
  var list = workspace.clientList();
  var windows = [];
  for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    if (w.deleted || !w.managed || w.desktopWindow || w.minimized || w.hidden) continue;
    if (!w.onAllDesktops && w.desktop != workspace.currentDesktop) continue;
    var f = w.frameGeometry, b = w.bufferGeometry;
    windows.push({id: String(w.internalId), caption: String(w.caption), pid: w.pid, stacking: w.stackingOrder,
                  active: w.active, xwindow: w.windowId || 0, layer: w.layer,
                  frame: [f.x, f.y, f.width, f.height], buffer: [b.x, b.y, b.width, b.height]});
  }
  var s = workspace.virtualScreenGeometry;
  callDBus(SERVICE, PATH, INTERFACE, MEMBER, TOKEN,
           JSON.stringify({screen: [s.x, s.y, s.width, s.height], windows: windows}));
})();
)";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ScriptFor(const std::string& service, const std::string& token) {
  std::string script = Script;
  auto replace = [&](const std::string& name, const std::string& value) {
    script.replace(script.find(name), name.size(), value);
  };
  replace("SERVICE", Quoted(service));
  replace("PATH", Quoted(ReportPath));
  replace("INTERFACE", Quoted(ReportInterface));
  replace("MEMBER", Quoted(ReportMember));
  replace("TOKEN", Quoted(token));
  return script;
}

std::optional<RECT> RectOf(const TJsonValue& box) {
  if (box.Elements().size() != 4) return std::nullopt;
  for (const TJsonValue& side : box.Elements())
    if (side.Kind() != TJsonValue::TKind::jkNumber || side.Number() < -1e6 || side.Number() > 1e6) return std::nullopt;
  auto at = [&](size_t i) { return int(std::lround(box[i].Number())); };
  if (at(2) < 0 || at(3) < 0) return std::nullopt;
  return RECT{at(0), at(1), at(0) + at(2), at(1) + at(3)};
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

std::optional<TKWinLayout> TKWinLayout::FromReport(std::string_view json) {
  auto report = TJsonValue::Parse(json);
  if (!report) return std::nullopt;
  auto screen = RectOf((*report)["screen"]);
  if (!screen) return std::nullopt;
  TKWinLayout layout;
  layout.Screen = *screen;
  std::vector<std::pair<int64_t, TKWinWindow>> stacked;
  for (const TJsonValue& entry : (*report)["windows"].Elements()) {
    auto frame = RectOf(entry["frame"]), buffer = RectOf(entry["buffer"]);
    if (!frame || !buffer || entry["id"].String().empty() || entry["layer"].Integer() == OverlayLayer) continue;
    TKWinWindow window;
    window.Id = entry["id"].String();
    window.Caption = entry["caption"].String();
    window.ProcessId = uint32_t(std::clamp<int64_t>(entry["pid"].Integer(), 0, UINT32_MAX));
    window.Frame = *frame;
    // A surface with a shadow of its own is larger than the window.
    window.Client = Intersection(*buffer, *frame);
    window.Active = entry["active"].Bool();
    window.XWindow = uint64_t(std::max<int64_t>(entry["xwindow"].Integer(), 0));
    stacked.emplace_back(entry["stacking"].Integer(), std::move(window));
  }
  std::stable_sort(stacked.begin(), stacked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [order, window] : stacked) layout.Windows.push_back(std::move(window));
  return layout;
}

const TKWinWindow* TKWinLayout::Window(std::string_view id) const {
  for (const TKWinWindow& window : Windows)
    if (window.Id == id) return &window;
  return nullptr;
}

std::unique_ptr<TKWinWindows> TKWinWindows::Open(std::shared_ptr<TDBusConnection> bus) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string pattern = std::string(runtime && *runtime ? runtime : "/tmp") + "/ostrane-kwin-XXXXXX";
  if (!::mkdtemp(pattern.data())) return nullptr;
  return std::unique_ptr<TKWinWindows>(new TKWinWindows(std::move(bus), pattern));
}

TKWinWindows::~TKWinWindows() {
  std::error_code ignored;
  std::filesystem::remove_all(FFolder, ignored);
}

TDBusReply TKWinWindows::CallScripting(const char* member, const std::string& argument, const std::string& second) {
  TDBusCall call{"org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", member, {}};
  call.Arguments.String(argument);
  if (!second.empty()) call.Arguments.String(second);
  return FBus->Call(call, int(CallWait.count()));
}

std::optional<TKWinLayout> TKWinWindows::Layout() {
  if (std::chrono::steady_clock::now() < FQuietUntil) return std::nullopt;
  auto layout = AskKWin();
  if (!layout) FQuietUntil = std::chrono::steady_clock::now() + QuietAfterFailure;
  return layout;
}

std::optional<TKWinLayout> TKWinWindows::AskKWin() {
  // KWin refuses a second script of the same name: each connection (the
  // outline's and the window's, in one process) names its own.
  std::string token = FBus->UniqueName() + "-" + std::to_string(++FRequests);
  std::replace_if(
      token.begin(), token.end(), [](char c) { return c == ':' || c == '.'; }, '-');
  const std::string plugin = "ostrane-windows" + token;
  const std::string path = FFolder + "/windows.js";
  {
    std::ofstream file(path, std::ios::trunc);
    file << ScriptFor(FBus->UniqueName(), token);
    if (!file) return std::nullopt;
  }
  // KWin gives the loaded script an object of its own, whose run starts
  // it alone (its scripting's start would start every script loaded).
  TDBusReply loaded = CallScripting("loadScript", path, plugin);
  std::optional<int64_t> id = loaded.Ok && !loaded.Values.empty() ? loaded.Values[0].Integer() : std::nullopt;
  std::optional<TKWinLayout> layout;
  if (id && *id >= 0) {
    TDBusCall run{"org.kde.KWin", "/" + std::to_string(*id), "org.kde.kwin.Script", "run", {}};
    if (FBus->Call(run, int(CallWait.count())).Ok) layout = WaitForReport(token);
  }
  if (loaded.Ok) CallScripting("unloadScript", plugin);
  return layout;
}

std::optional<TKWinLayout> TKWinWindows::WaitForReport(const std::string& token) {
  const auto deadline = std::chrono::steady_clock::now() + ReportWait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto report = FBus->WaitForMethodCall(int(left.count()));
    if (!report) return std::nullopt;
    FBus->Reply(*report, {});
    // Reports of earlier requests that came too late are passed over.
    if (report->Path != ReportPath || report->Member != ReportMember || report->Values.size() != 2) continue;
    const std::string* said = report->Values[0].Text();
    const std::string* json = report->Values[1].Text();
    if (said && json && *said == token) return TKWinLayout::FromReport(*json);
  }
}
