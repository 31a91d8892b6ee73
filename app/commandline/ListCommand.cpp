#include "app/commandline/ListCommand.h"

#include "app/commandline/CommandLineErrors.h"
#include "app/commandline/Commands.h"
#include "app/commandline/JsonText.h"
#include "app/commandline/WindowList.h"
#include "platform/desktop/Desktop.h"

namespace {

std::string Indent(int depth) { return std::string(2 * depth, ' '); }

void AppendControlLines(const std::vector<TControlInfo>& controls, int depth, std::string& out) {
  for (const TControlInfo& control : controls) {
    out += Indent(depth) + ControlLine(control) + "\n";
    AppendControlLines(control.Children, depth + 1, out);
  }
}

void AppendLines(const std::vector<TWindowInfo>& windows, int depth, std::string& out) {
  for (const TWindowInfo& window : windows) {
    out += Indent(depth) + WindowLine(window) + "\n";
    AppendLines(window.Children, depth + 1, out);
    AppendControlLines(window.Controls, depth + 1, out);
    if (!window.ControlsPublished) out += Indent(depth + 1) + "no accessible controls published\n";
  }
}

std::string RectJson(const RECT& r) {
  return "\"x\": " + std::to_string(r.left) + ", \"y\": " + std::to_string(r.top) +
         ", \"width\": " + std::to_string(r.right - r.left) + ", \"height\": " + std::to_string(r.bottom - r.top);
}

// One array, its items one a line at the depth's indentation.
template <class T, class F>
void AppendArray(const std::vector<T>& items, int depth, std::string& out, F item) {
  out += "[";
  for (size_t i = 0; i < items.size(); ++i) {
    out += (i ? ",\n" : "\n") + Indent(depth + 1) + "{";
    item(items[i]);
    out += "}";
  }
  out += items.empty() ? "]" : "\n" + Indent(depth) + "]";
}

void AppendControlsJson(const std::vector<TControlInfo>& controls, int depth, std::string& out) {
  AppendArray(controls, depth, out, [&](const TControlInfo& c) {
    out += "\"role\": " + JsonString(c.Role) + ", \"name\": " + JsonString(c.Name) + ", " + RectJson(c.Rect) +
           ", \"controls\": ";
    AppendControlsJson(c.Children, depth + 1, out);
  });
}

void AppendJson(const std::vector<TWindowInfo>& windows, bool tree, int depth, std::string& out) {
  AppendArray(windows, depth, out, [&](const TWindowInfo& w) {
    out += "\"id\": " + std::to_string(w.Handle.Value) + ", " + RectJson(w.Rect) + ", \"" +
           (depth == 0 ? "title" : "name") + "\": " + JsonString(w.Title);
    if (!tree) return;
    out += ", \"children\": ";
    AppendJson(w.Children, tree, depth + 1, out);
    if (depth > 0) return;
    out += ", \"controls\": ";
    AppendControlsJson(w.Controls, depth + 1, out);
    out += std::string(", \"controlsPublished\": ") + (w.ControlsPublished ? "true" : "false");
  });
}

void AppendMonitorLines(const std::vector<TMonitorInfo>& monitors, std::string& out) {
  for (size_t i = 0; i < monitors.size(); ++i) out += MonitorLine(i + 1, monitors[i]) + "\n";
}

// The monitors come first in the windows' array, each marked by its number.
std::string MonitorsJson(const std::vector<TMonitorInfo>& monitors) {
  std::string out;
  for (size_t i = 0; i < monitors.size(); ++i)
    out += "\n  {\"monitor\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(monitors[i].Name) + ", " +
           RectJson(monitors[i].Rect) + ", \"primary\": " + (monitors[i].Primary ? "true" : "false") + "},";
  return out;
}

}  // namespace

int RunListCommand(const TListOptions& options) {
  RequireDisplay();
  if (DesktopOnlyThroughPortal()) throw ECaptureError(CommandLineText::SPortalNoList);
  std::vector<TMonitorInfo> monitors = GetMonitors();
  std::vector<TWindowInfo> windows = ListTopLevelWindows(options.Tree);
  std::string out;
  if (options.Json) {
    AppendJson(windows, options.Tree, 0, out);
    if (!monitors.empty()) {
      std::string items = MonitorsJson(monitors);
      if (windows.empty()) items.pop_back(), items += "\n";
      out.insert(1, items);
    }
    out += "\n";
  } else {
    AppendMonitorLines(monitors, out);
    AppendLines(windows, 0, out);
  }
  WriteStandardOutput(out);
  return ExitDone;
}
