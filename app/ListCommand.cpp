#include "app/ListCommand.h"

#include "app/CommandLineErrors.h"
#include "app/Commands.h"
#include "app/JsonText.h"
#include "app/WindowList.h"

namespace {

void AppendLines(const std::vector<TWindowInfo>& windows, int depth, std::string& out) {
  for (const TWindowInfo& window : windows) {
    out += std::string(2 * depth, ' ') + WindowLine(window) + "\n";
    AppendLines(window.Children, depth + 1, out);
  }
}

void AppendJson(const std::vector<TWindowInfo>& windows, bool tree, int depth, std::string& out) {
  const std::string indent(2 * depth + 2, ' ');
  out += "[";
  for (size_t i = 0; i < windows.size(); ++i) {
    const TWindowInfo& w = windows[i];
    out += i ? ",\n" : "\n";
    out += indent + "{\"id\": " + std::to_string(w.Handle.Value) + ", \"x\": " + std::to_string(w.Rect.left) +
           ", \"y\": " + std::to_string(w.Rect.top) + ", \"width\": " + std::to_string(w.Rect.right - w.Rect.left) +
           ", \"height\": " + std::to_string(w.Rect.bottom - w.Rect.top) + ", \"" + (depth == 0 ? "title" : "name") +
           "\": " + JsonString(w.Title);
    if (tree) {
      out += ", \"children\": ";
      AppendJson(w.Children, tree, depth + 1, out);
    }
    out += "}";
  }
  out += windows.empty() ? "]" : "\n" + std::string(2 * depth, ' ') + "]";
}

}  // namespace

int RunListCommand(const TListOptions& options) {
  RequireDisplay();
  std::vector<TWindowInfo> windows = ListTopLevelWindows(options.Tree);
  std::string out;
  if (options.Json) {
    AppendJson(windows, options.Tree, 0, out);
    out += "\n";
  } else {
    AppendLines(windows, 0, out);
  }
  WriteStandardOutput(out);
  return ExitDone;
}
