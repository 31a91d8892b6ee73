#pragma once
// The windows of the pick outline on Windows: two layered, click-through,
// top-most tool windows shaped as rings by their regions, a dark one outside
// and a light one inside it, so the outline shows on light and on dark
// content. Being layered and transparent they take no input, and
// WindowFromPoint passes through them; the system paints them from their
// classes' brushes. Only standard types here: Win32Outline.cpp alone sees
// windows.h. Made, used and destroyed on one thread, which runs their
// messages.

namespace ostrane::win32 {

class TOutlineWindows {
 public:
  TOutlineWindows();
  ~TOutlineWindows();
  TOutlineWindows(const TOutlineWindows&) = delete;
  TOutlineWindows& operator=(const TOutlineWindows&) = delete;

  bool Made() const { return FOuter && FInner; }
  // Around the screen rectangle, inside the screen where it reaches its edge.
  void Show(int left, int top, int right, int bottom);
  void Hide();
  // Keeps the outline above windows raised since.
  void KeepOnTop();
  // Handles the messages of this thread's windows that are pending.
  static void HandleMessages();

 private:
  void* FInnerBrush = nullptr;
  void* FOuter = nullptr;
  void* FInner = nullptr;
  bool FShowing = false;
  int FShown[4] = {};
};

}  // namespace ostrane::win32
