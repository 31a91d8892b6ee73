#include "platform/desktop/SwayTree.h"

#include <algorithm>

namespace {

RECT RectOf(const TJsonValue& box) {
  auto left = static_cast<LONG>(box["x"].Integer()), top = static_cast<LONG>(box["y"].Integer());
  return RECT{left, top, left + static_cast<LONG>(box["width"].Integer()),
              top + static_cast<LONG>(box["height"].Integer())};
}

bool IsView(const TJsonValue& node) {
  return (node["type"].String() == "con" || node["type"].String() == "floating_con") &&
         node["nodes"].Elements().empty() && node["floating_nodes"].Elements().empty() &&
         (!node["pid"].IsNull() || !node["app_id"].IsNull() || !node["window"].IsNull());
}

// rect is the container without its title bar; window_rect the surface
// inside it; deco_rect's height the title bar's, drawn above rect.
TSwayView ViewOf(const TJsonValue& node) {
  TSwayView view;
  view.Id = static_cast<uint64_t>(node["id"].Integer());
  view.Title = node["name"].String();
  view.ProcessId = static_cast<uint32_t>(node["pid"].Integer());
  view.Focused = node["focused"].Bool();
  view.Fullscreen = node["fullscreen_mode"].Integer() != 0;
  view.Floating = node["type"].String() == "floating_con";
  view.XWindow = static_cast<uint64_t>(node["window"].Integer());
  RECT outer = RectOf(node["rect"]), inner = RectOf(node["window_rect"]);
  view.Client = {outer.left + inner.left, outer.top + inner.top, outer.left + inner.right, outer.top + inner.bottom};
  view.Frame = outer;
  view.Frame.top -= static_cast<LONG>(node["deco_rect"]["height"].Integer());
  return view;
}

// The views below the node in stacking order, topmost first: floating ones
// above tiled ones, a later floating one above an earlier.
void CollectViews(const TJsonValue& node, std::vector<TSwayView>& views) {
  if (IsView(node)) {
    if (node["visible"].Bool(true)) views.push_back(ViewOf(node));
    return;
  }
  const auto& floating = node["floating_nodes"].Elements();
  for (auto it = floating.rbegin(); it != floating.rend(); ++it) CollectViews(*it, views);
  for (const TJsonValue& child : node["nodes"].Elements()) CollectViews(child, views);
}

}  // namespace

TSwayLayout TSwayLayout::FromTree(const TJsonValue& tree) {
  TSwayLayout layout;
  layout.RootId = static_cast<uint64_t>(tree["id"].Integer());
  layout.Root = RectOf(tree["rect"]);
  for (const TJsonValue& output : tree["nodes"].Elements()) {
    // The scratchpad's hidden output.
    if (output["name"].String() == "__i3") continue;
    layout.Outputs.push_back(
        {static_cast<uint64_t>(output["id"].Integer()), output["name"].String(), RectOf(output["rect"])});
    CollectViews(output, layout.Views);
  }
  // A full-screen view covers everything on its output.
  std::stable_partition(layout.Views.begin(), layout.Views.end(), [](const TSwayView& v) { return v.Fullscreen; });
  return layout;
}

const TSwayView* TSwayLayout::View(uint64_t id) const {
  for (const TSwayView& view : Views)
    if (view.Id == id) return &view;
  // Container ids count up from 1; X's window ids start far above.
  for (const TSwayView& view : Views)
    if (view.XWindow != 0 && view.XWindow == id) return &view;
  return nullptr;
}

bool RectHolds(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.y >= rect.top && point.x < rect.right && point.y < rect.bottom;
}
