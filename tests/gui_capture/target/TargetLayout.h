#pragma once
// The capture target's windows and their known pixels, shared by the target
// program and the tests that check what a capture copied.

#include <cstdint>

namespace CaptureTarget {

inline constexpr const char* Title = "Ostrane capture target";
// The pointer of --cursor: CursorSize square, a red frame round green.
inline constexpr int CursorSize = 8, CursorHotX = 2, CursorHotY = 3;
inline constexpr int Width = 420;
inline constexpr int Height = 300;
inline constexpr uint32_t Background = 0x808080;

struct TChild {
  const char* Name;  // WM_NAME of the child window, so tests find it
  int Parent;        // index of the parent child, -1 for the top-level
  int X, Y, Width, Height;
  int Border;      // border width, drawn in BorderColor
  uint32_t Color;  // 0xRRGGBB, or Patterned
};

inline constexpr uint32_t Patterned = 0xFFFFFFFF;
inline constexpr uint32_t BorderColor = 0x000080;

inline constexpr TChild Children[] = {
    {"target red", -1, 20, 20, 100, 60, 0, 0xFF0000},        {"target green", -1, 140, 20, 100, 60, 0, 0x00C000},
    {"target pattern", -1, 20, 100, 160, 120, 0, Patterned}, {"target blue", -1, 260, 20, 130, 130, 0, 0x0000FF},
    {"target yellow", 3, 30, 30, 50, 40, 0, 0xFFFF00},       {"target bordered", -1, 220, 180, 90, 70, 4, 0x00FFFF},
};

// Windows the pointer never finds: an unmapped one over the red child and
// an input-only one over the green child.
inline constexpr int HiddenX = 30, HiddenY = 30, HiddenWidth = 40, HiddenHeight = 30;
inline constexpr int InputOnlyX = 150, InputOnlyY = 30, InputOnlyWidth = 40, InputOnlyHeight = 30;
// Shaped windows on the top-level's background: one drawn but taking no
// input (as a compositor's overlay), one whose bounding shape is only its
// right half. The pointer passes through both where they take no input.
inline constexpr int PassThroughX = 20, PassThroughY = 240, PassThroughWidth = 60, PassThroughHeight = 40;
inline constexpr int NotchedX = 100, NotchedY = 240, NotchedWidth = 60, NotchedHeight = 40;

// With --focus-look, a child that shows whether the top-level has the
// keyboard focus, as toolkits draw active and inactive windows apart.
inline constexpr const char* FocusLookName = "target focus look";
inline constexpr int FocusLookX = 330, FocusLookY = 190, FocusLookWidth = 70, FocusLookHeight = 60;
inline constexpr uint32_t FocusedColor = 0x00FF80, UnfocusedColor = 0x804000;

// With --late-paint MS, a child the program paints itself MS milliseconds
// after each Expose (the server shows its background, the top-level's
// grey, until then), as a slow program repaints what was uncovered.
inline constexpr const char* LatePaintName = "target late";
inline constexpr int LatePaintX = 170, LatePaintY = 262, LatePaintWidth = 40, LatePaintHeight = 30;
inline constexpr uint32_t LatePaintColor = 0xC04000;

// The pattern child's pixel at (x, y): stripes, a checkerboard and gradients,
// so shifted, mirrored or channel-swapped copies all differ.
inline uint32_t PatternPixel(int x, int y) {
  uint32_t r = static_cast<uint32_t>(x * 255 / 159);
  uint32_t g = static_cast<uint32_t>(y * 255 / 119);
  uint32_t b = ((x / 8) + (y / 8)) % 2 ? 0xF0 : 0x10;
  if (x % 16 == 0) r = 0x00, g = 0x00, b = 0x00;
  return r << 16 | g << 8 | b;
}

}  // namespace CaptureTarget
