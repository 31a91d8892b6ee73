// The rule of what a release over nested accessible components takes.
#include <gtest/gtest.h>

#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/AccessiblePick.h"

namespace {

using R = TAccessibleRole;

struct TPickCase {
  const char* What;
  std::vector<TAccessiblePathNode> Path;
  std::optional<size_t> Picked;
};

TEST(AccessiblePick, TakesWhatAUserMeans) {
  const TPickCase cases[] = {
      {"a button", {{R::Window, ""}, {R::Other, ""}, {R::Button, "OK"}}, 2},
      {"the label of a button", {{R::Window, ""}, {R::Button, "OK"}, {R::Text, "OK"}}, 1},
      {"the icon of a tool button", {{R::Window, ""}, {R::ToolBar, ""}, {R::Button, ""}, {R::Icon, ""}}, 2},
      {"the field of a combo box", {{R::Window, ""}, {R::ComboBox, ""}, {R::Entry, ""}}, 1},
      {"a button in a framed group", {{R::Window, ""}, {R::Group, "Options"}, {R::Button, "Apply"}}, 2},
      {"empty room in a framed group", {{R::Window, ""}, {R::Group, "Options"}, {R::Other, ""}}, 1},
      {"a label in an unnamed panel", {{R::Window, ""}, {R::Group, ""}, {R::Text, "Name"}}, std::nullopt},
      {"a row of a list in a group", {{R::Window, ""}, {R::Group, "Files"}, {R::List, ""}, {R::Other, "a.png"}}, 2},
      {"a check box in a table", {{R::Window, ""}, {R::Table, ""}, {R::Other, ""}, {R::CheckBox, ""}}, 3},
      {"a menu item in a menu bar", {{R::Window, ""}, {R::Other, ""}, {R::MenuItem, "File"}}, 2},
      {"the top-level alone", {{R::Window, ""}}, std::nullopt},
      {"a top-level is not a control of itself", {{R::Button, ""}}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PickAccessible(c.Path), c.Picked) << c.What;
}

TEST(AccessiblePick, ReportedRectanglesAreClippedToTheTopLevel) {
  const RECT top{100, 100, 500, 400};
  const POINT in{150, 150};
  struct TClipCase {
    const char* What;
    RECT Reported;
    std::optional<RECT> Taken;
  } cases[] = {
      {"inside", {120, 130, 200, 170}, RECT{120, 130, 200, 170}},
      {"over the edge", {50, 60, 200, 170}, RECT{100, 100, 200, 170}},
      {"huge", {-(1 << 24), -(1 << 24), 1 << 24, 1 << 24}, top},
      {"outside", {600, 600, 700, 700}, std::nullopt},
      {"empty", {150, 150, 150, 170}, std::nullopt},
      {"inverted", {200, 170, 120, 130}, std::nullopt},
      {"away from the point", {300, 300, 400, 350}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipReportedRect(c.Reported, top, &in), c.Taken) << c.What;
}

}  // namespace
