#pragma once
// Where the main window's controls sit in its client area, as its form
// description (app/Ostrane_frm.dfm) lays them out at 96 dpi: the middles of
// its buttons and the view's first pixel, for tests that click them as a
// person would. The capture host of the tests puts its button at the same
// place.

namespace GuiTest {

struct TPlace {
  int X, Y;
};

namespace MainForm {
constexpr TPlace OpenButton{8 + 37, 8 + 12};
constexpr TPlace SaveButton{96 + 37, 8 + 12};
constexpr TPlace PasteButton{336 + 60, 8 + 12};
constexpr TPlace CaptureButton{480 + 52, 8 + 12};
constexpr TPlace ViewOrigin{0 + 1, 48 + 1};
}  // namespace MainForm

}  // namespace GuiTest
