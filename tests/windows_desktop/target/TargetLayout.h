#pragma once
// The windows of the Win32 desktop target, shared by the target and the
// tests that drive it: a top-level with a push button, an edit field, a
// panel holding a button of its own (a child nested in a child), and a
// group box framing a button and a list, which are the group box's
// siblings below it, as dialogs make them.
// Positions are client coordinates of the parent; colours are 0xRRGGBB.

#include <cstdint>

namespace DesktopTarget {

inline constexpr const wchar_t* ClassName = L"OstraneDesktopTarget";
inline constexpr const wchar_t* PanelClassName = L"OstraneDesktopTargetPanel";
inline constexpr const wchar_t* Title = L"Ostrane desktop target";
inline constexpr int ClientWidth = 400, ClientHeight = 300;
inline constexpr uint32_t Background = 0x2AA05A;
inline constexpr uint32_t PanelColor = 0xC83C28;

struct TChild {
  int Id;
  int ParentId;  // 0: the top-level
  int X, Y, Width, Height;
};
inline constexpr int ButtonId = 101, EditId = 102, PanelId = 103, InnerButtonId = 104;
inline constexpr int GroupId = 105, GroupedButtonId = 106, GroupedListId = 107;
inline constexpr TChild Button{ButtonId, 0, 20, 20, 120, 30};
inline constexpr TChild Edit{EditId, 0, 20, 70, 200, 24};
inline constexpr TChild Panel{PanelId, 0, 20, 120, 240, 140};
inline constexpr TChild InnerButton{InnerButtonId, PanelId, 20, 20, 100, 30};
inline constexpr TChild Group{GroupId, 0, 270, 20, 120, 260};
inline constexpr TChild GroupedButton{GroupedButtonId, 0, 280, 45, 100, 30};
inline constexpr TChild GroupedList{GroupedListId, 0, 280, 90, 100, 120};

}  // namespace DesktopTarget
