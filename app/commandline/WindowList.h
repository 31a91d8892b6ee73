#pragma once
// The desktop's windows as the command line shows and matches them: the
// top-level windows with the rectangle a capture of them takes (frame
// included) and their titles; for a tree, their child windows and the
// controls their programs publish on the accessibility bus too.

#include <string>
#include <vector>

#include "platform/desktop/Monitors.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

// An accessible control, with a handle the window functions take.
struct TControlInfo {
  HWND Handle;
  RECT Rect{};  // screen coordinates, within its top-level
  std::string Name;
  std::string Role;
  std::vector<TControlInfo> Children;
};

struct TWindowInfo {
  HWND Handle;
  RECT Rect{};        // screen coordinates
  std::string Title;  // a child's window name
  std::vector<TWindowInfo> Children;
  std::vector<TControlInfo> Controls;  // of a top-level
  bool ControlsPublished = true;       // false when its program is known to publish none
};

// Topmost first; windows that go while they are read are left out.
std::vector<TWindowInfo> ListTopLevelWindows(bool withChildren);
// The windows inside a window, each with its own children, topmost first.
std::vector<TWindowInfo> ListChildWindows(HWND parent);
// The accessible controls of the window's top-level, each inside its parent.
std::vector<TControlInfo> ListAccessibleControls(HWND window);
// "0x" and eight hexadecimal digits.
std::string WindowIdText(HWND window);
// "X,Y WxH".
std::string RectText(const RECT& rect);
// "ID  X,Y WxH  TITLE", one line.
std::string WindowLine(const TWindowInfo& window);
// "[ROLE]  X,Y WxH  NAME", one line.
std::string ControlLine(const TControlInfo& control);
// "monitor N NAME X,Y WxH", N counting from 1.
std::string MonitorLine(size_t number, const TMonitorInfo& monitor);
