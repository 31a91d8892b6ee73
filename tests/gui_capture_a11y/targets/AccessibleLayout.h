#pragma once
// The widgets both accessible target programs show, where they put them
// (inside the window's client area) and under which names they report
// their rectangles on the screen.

namespace AccessibleTarget {

constexpr int ClientWidth = 520, ClientHeight = 360;

struct TWidget {
  const char* Name;
  int X, Y, Width, Height;  // in the client area, or in the group for "nested"
};

constexpr TWidget Button{"button", 20, 20, 140, 40};
constexpr TWidget Group{"group", 20, 80, 240, 120};
constexpr TWidget Nested{"nested", 20, 36, 120, 36};
constexpr TWidget CheckBox{"check", 20, 220, 140, 30};
constexpr TWidget Entry{"entry", 20, 270, 220, 32};
constexpr TWidget Label{"label", 300, 150, 160, 30};
// A native child window (GTK only), filled with one colour.
constexpr TWidget Native{"native", 300, 20, 160, 100};
constexpr unsigned NativeColor = 0x2060C0;

}  // namespace AccessibleTarget
