#pragma once
// Private to the platform on Windows: how the components reach their native
// windows. Each control's impl owns its window and receives its events.

#include <functional>

#include "platform/controls/Backend.h"
#include "platform/controls/Controls.h"
#include "platform/controls/win32/Win32Windows.h"

class TControlImpl : public ostrane::win32::TWindowSink {
 public:
  using TPainter = std::function<void(ostrane::win32::TPaintTarget&)>;
  TControlImpl(TControl& control, ostrane::win32::TWindowKind kind);
  ~TControlImpl() override;
  ostrane::win32::TWindow Window() const { return FWindow; }
  TControl& Control() const { return FControl; }
  // The control of a window or of its nearest ancestor that is one, or none.
  static TControl* ControlOf(ostrane::win32::TWindow window);
  // What a painted kind of window draws over its background.
  void SetPainter(TPainter painter) { FPainter = std::move(painter); }
  // Raised by a click of a BUTTON.
  std::function<void()> OnClicked;
  // Raised when the user asks a top-level to close.
  std::function<void()> OnCloseAsked;
  // A view's own input: keys, wheel, pointer moves, its scroll bars.
  std::function<bool(unsigned vk, const ostrane::win32::TMouseState& state)> OnKeyDown;
  std::function<void(unsigned vk)> OnKeyUp;
  std::function<void(double steps, bool horizontal, const ostrane::win32::TMouseState& state, int x, int y)> OnWheel;
  std::function<void(const ostrane::win32::TMouseState& state, int x, int y)> OnMouseMove;
  std::function<void(bool horizontal, int position)> OnScrolled;
  std::function<void(int pixelsPerInch, const ostrane::win32::TGeometry& suggested)> OnDpiChanged;
  // Before the control's own mouse-down; after a size change.
  std::function<void(int button, const ostrane::win32::TMouseState& state, int x, int y)> OnMousePress;
  std::function<void()> OnResized;

  void MouseDown(int button, const ostrane::win32::TMouseState& state, int x, int y) override;
  void MouseUp(int button, const ostrane::win32::TMouseState& state, int x, int y) override;
  bool ContextMenu(int x, int y) override;
  void Resized() override;
  bool CharTyped(char16_t ch) override;
  void Clicked() override;
  void CloseAsked() override;
  void Paint(ostrane::win32::TPaintTarget& target) override;
  bool KeyDown(unsigned vk, const ostrane::win32::TMouseState& state) override;
  void KeyUp(unsigned vk) override;
  void Wheel(double steps, bool horizontal, const ostrane::win32::TMouseState& state, int x, int y) override;
  void MouseMove(const ostrane::win32::TMouseState& state, int x, int y) override;
  void Scrolled(bool horizontal, int position) override;
  void DpiChanged(int pixelsPerInch, const ostrane::win32::TGeometry& suggested) override;

 private:
  TControl& FControl;
  ostrane::win32::TWindow FWindow = 0;
  TPainter FPainter;
};

namespace ostrane::controls {
// How many of the program's timers are running.
int RunningTimers();
// The window a dialog should be owned by: the active form's, else the main
// form's, else none.
ostrane::win32::TWindow DialogOwner();
// Ends the mouse capture any control holds.
void ReleaseMouseCapture();
}  // namespace ostrane::controls
