#include "platform/desktop/AccessiblePick.h"

namespace {

// What a user means when releasing over a component:
// - A control that is one thing to the user (button, check box, entry,
//   combo box, slider, tab, menu item) is taken whole, with everything
//   inside it: the text and icons of a button, the field and arrow of a
//   combo box. The outermost such control on the path wins.
// - Otherwise the deepest control that holds others (list, table, tool
//   bar) or framed group (a panel or grouping with a caption, as a frame's
//   label gives it) is taken.
// - Otherwise, text, icons and unnamed fillers on their own are parts of
//   the window, and the window is taken.
enum class TPickKind { None, Whole, Holder };

TPickKind KindOf(const TAccessiblePathNode& node) {
  switch (node.Role) {
    case TAccessibleRole::Button:
    case TAccessibleRole::CheckBox:
    case TAccessibleRole::Entry:
    case TAccessibleRole::ComboBox:
    case TAccessibleRole::Slider:
    case TAccessibleRole::Tab:
    case TAccessibleRole::MenuItem:
      return TPickKind::Whole;
    case TAccessibleRole::List:
    case TAccessibleRole::Table:
    case TAccessibleRole::ToolBar:
      return TPickKind::Holder;
    case TAccessibleRole::Group:
      return node.Name.empty() ? TPickKind::None : TPickKind::Holder;
    default:
      return TPickKind::None;
  }
}

}  // namespace

std::optional<size_t> PickAccessible(const std::vector<TAccessiblePathNode>& path) {
  // The top-level itself is never a control of itself.
  for (size_t i = 1; i < path.size(); ++i)
    if (KindOf(path[i]) == TPickKind::Whole) return i;
  for (size_t i = path.size(); i-- > 1;)
    if (KindOf(path[i]) == TPickKind::Holder) return i;
  return std::nullopt;
}
