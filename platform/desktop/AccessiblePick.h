#pragma once
// Which accessible component under the pointer a user means by it, decided
// from the path of components from the top-level down to the deepest one.
// Free of the accessibility library's headers so it can be tested alone.

#include <optional>
#include <string>
#include <vector>

// The roles the choice tells apart; every other role is Other.
enum class TAccessibleRole {
  Other,
  Window,  // a top-level: frame, dialog, window
  Button,  // push, toggle and radio buttons
  CheckBox,
  Entry,  // an editable text line, a password or spin field
  ComboBox,
  Slider,
  Tab,
  MenuItem,  // plain, check and radio menu items
  List,      // lists, list boxes, trees
  Table,
  ToolBar,
  Group,  // a panel or grouping
  Text,   // labels and read-only text
  Icon,   // icons, images
};

struct TAccessiblePathNode {
  TAccessibleRole Role = TAccessibleRole::Other;
  std::string Name;
};

// The index in path (top-level first, deepest last) of the component a
// release there takes, or none for the window itself.
std::optional<size_t> PickAccessible(const std::vector<TAccessiblePathNode>& path);
