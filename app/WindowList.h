#pragma once
// The desktop's windows as the command line shows and matches them: the
// top-level windows with the rectangle a capture of them takes (frame
// included) and their titles; for a tree, their child windows too.

#include <string>
#include <vector>

#include "platform/desktop/WindowHandle.h"
#include "platform/gdi/Gdi.h"

struct TWindowInfo {
  HWND Handle;
  RECT Rect{};        // screen coordinates
  std::string Title;  // a child's window name
  std::vector<TWindowInfo> Children;
};

// Topmost first; windows that go while they are read are left out.
std::vector<TWindowInfo> ListTopLevelWindows(bool withChildren);
// The windows inside a window, each with its own children, topmost first.
std::vector<TWindowInfo> ListChildWindows(HWND parent);
// "0x" and eight hexadecimal digits.
std::string WindowIdText(HWND window);
// "X,Y WxH".
std::string RectText(const RECT& rect);
// "ID  X,Y WxH  TITLE", one line.
std::string WindowLine(const TWindowInfo& window);
