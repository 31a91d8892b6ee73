#pragma once
// A window of the desktop: on X11 the window's id. None is 0.

#include <cstdint>

struct HWND {
  uint64_t Value = 0;
  HWND() = default;
  explicit HWND(uint64_t value) : Value(value) {}
  explicit operator bool() const { return Value != 0; }
  friend bool operator==(HWND a, HWND b) { return a.Value == b.Value; }
};
