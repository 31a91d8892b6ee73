#pragma once
// The native windows of the component layer on Windows: user32's windows,
// their messages, timers, menus and common dialogs. Windows are their handle
// values and texts UTF-8; the header names no system type, so it meets the
// platform's own HWND, RECT and MB_ flags, and Win32Windows.cpp alone sees
// windows.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrane::win32 {

using TWindow = uint64_t;

struct TMouseState {
  bool Shift = false, Ctrl = false, Alt = false;
  bool Left = false, Right = false, Middle = false;
  bool Double = false;
};

struct TGeometry {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// What a window paints on: an off-screen bitmap of the window's client
// size, copied to the window in one go.
class TPaintTarget {
 public:
  virtual ~TPaintTarget() = default;
  virtual void Fill(int left, int top, int right, int bottom, uint32_t rgb) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, uint32_t rgb) = 0;
  // 32-bit blue, green, red, unused rows, bottom row first, drawn into the
  // rectangle (stretched when its size differs).
  virtual void Rows(const uint8_t* bits, int width, int height, int left, int top, int targetWidth,
                    int targetHeight) = 0;
  // A part of such rows (sourceTop counted from the top row) drawn into the
  // rectangle: enlarged with the nearest pixel, reduced smoothly.
  virtual void RowsPart(const uint8_t* bits, int width, int height, const TGeometry& source,
                        const TGeometry& target, bool smooth) = 0;
};

// The events of one window, raised from its window procedure. Nothing
// thrown from here may leave it: implementations catch everything.
class TWindowSink {
 public:
  virtual ~TWindowSink() = default;
  // 0 left, 1 right, 2 middle; client coordinates.
  virtual void MouseDown(int button, const TMouseState& state, int x, int y) = 0;
  virtual void MouseUp(int button, const TMouseState& state, int x, int y) = 0;
  // Screen coordinates; false lets the parent have it.
  virtual bool ContextMenu(int x, int y) = 0;
  virtual void Resized() = 0;
  // A typed character; true when it was taken.
  virtual bool CharTyped(char16_t ch) = 0;
  virtual void Clicked() = 0;
  virtual void CloseAsked() = 0;
  virtual void Paint(TPaintTarget& target) = 0;
  // A key pressed or released while the window has the focus (virtual-key
  // code); true when it was taken.
  virtual bool KeyDown(unsigned, const TMouseState&) { return false; }
  virtual void KeyUp(unsigned) {}
  // A wheel turn in notches (positive away from the user), client point.
  virtual void Wheel(double, bool, const TMouseState&, int, int) {}
  virtual void MouseMove(const TMouseState&, int, int) {}
  // A scroll bar of the window moved to the position.
  virtual void Scrolled(bool, int) {}
  // A top-level moved to a screen of another resolution: its new pixels
  // per inch and the place the system suggests for it on the screen.
  virtual void DpiChanged(int, const TGeometry&) {}
};

// The scroll bars a view shows: range 0 to Max, the page's length, the
// position; a bar with Show false is hidden.
struct TScrollBarState {
  bool Show = false;
  int Max = 0, Page = 1, Position = 0, Line = 1;
};

enum class TWindowKind {
  Form,       // a sizeable top-level
  Dialog,     // a top-level of fixed size
  Container,  // a plain child that paints its own background
  View,       // a child painted by its sink
  Button,     // BUTTON
  Label,      // STATIC
};

// A new window, hidden, parented to a hidden parking window until given a
// parent (a top-level has none).
TWindow CreateNativeWindow(TWindowKind kind, TWindowSink& sink);
void DestroyNativeWindow(TWindow window);
TWindowSink* SinkOf(TWindow window);
// The nearest window from this one up whose sink is one of ours.
TWindowSink* OwnSinkAt(TWindow window);

void SetParentWindow(TWindow window, TWindow parent);
// The top-level a top-level stays above (0: none), as a dialog its form.
void SetOwnerWindow(TWindow window, TWindow owner);
void SetFrameKind(TWindow window, TWindowKind kind);
// Child windows: in the parent's client coordinates; top-levels: on the
// screen. Width and height are the outer size.
TGeometry Geometry(TWindow window);
void SetGeometry(TWindow window, const TGeometry& geometry);
// The client size of a top-level, and the outer size it needs for one.
TGeometry ClientSize(TWindow window);
TGeometry OuterSizeFor(TWindow window, int clientWidth, int clientHeight);
// The view's scroll bars, and the thickness the system gives them.
void SetScrollBars(TWindow window, const TScrollBarState& horizontal, const TScrollBarState& vertical);
int ScrollBarThickness();
// The smallest client size the user can resize a top-level to (0: none).
void SetMinClientSize(TWindow window, int width, int height);
void ClientToScreen(TWindow window, int& x, int& y);
void ScreenToClient(TWindow window, int& x, int& y);

void ShowNativeWindow(TWindow window, bool show);
// A top-level's state: IsIconic and IsZoomed; set through ShowWindow.
enum class TShowState { Normal, Minimized, Maximized };
TShowState ShowState(TWindow window);
void SetShowState(TWindow window, TShowState state);
bool IsShowing(TWindow window);
void EnableNativeWindow(TWindow window, bool enable);
void SetText(TWindow window, const std::string& text);
void SetBackground(TWindow window, uint32_t rgb);
// The font of the window and its children; a height below zero is the
// character height in pixels.
void SetFont(TWindow window, const std::string& name, int height, bool bold);
// The size the text takes in the window's font, wrapped at the width when
// one is given.
TGeometry TextSize(TWindow window, const std::string& text, int wrapWidth);
void SetLabelWrap(TWindow window, bool wrap);
void Repaint(TWindow window);
void Raise(TWindow window);
void CenterOnScreen(TWindow window);
// On a top-level's first show: where another form of the program already
// stands with the same top-left corner (a second start of the program),
// moves down and right by a title bar's height until none does, so that
// both stay in sight.
void StepAsideFromTwins(TWindow window);

void Focus(TWindow window);
TWindow FocusedWindow();
TWindow ActiveWindow();
TWindow RootWindowOf(TWindow window);
void SetTabStop(TWindow window, bool tabStop);
// Moves the focus to the next (or previous) tab stop inside the top-level;
// false when it has none.
bool FocusNextTabStop(TWindow topLevel, bool backwards);
// Puts the windows in this order of keyboard navigation.
void OrderTabs(const std::vector<TWindow>& windows);

void Capture(TWindow window);
void ReleaseMouse();
TWindow CaptureWindow();
// The cursor shown over the program's windows (0: each window's own):
// the platform's cursor values.
void SetOverrideCursor(int cursor);

// The message loop. A key press goes to the filter first (virtual-key
// code, shift flags 1 shift, 2 alt, 4 ctrl, and the window it is for),
// which may take it.
void SetKeyFilter(std::function<bool(unsigned vk, unsigned shift, TWindow window)> filter);
// Handles one pending message; false when none was pending.
bool HandleMessage();
// Sleeps until a message arrives.
void WaitForMessage();
// Told true when the message loop, or a modal loop of the system's, goes
// to wait for messages, and false when that wait ends (the wait cursor's
// watch); none: nothing is told.
void SetWaitObserver(std::function<void(bool waiting)> observer);
// The wait cursor over the program's windows, shown from any thread (the
// busy thread answers no WM_SETCURSOR meanwhile), taken back on the
// program's thread.
void ShowWaitCursor(bool show);
void PostWake();

// Thread timers: the callback runs from the message loop; 0 when the
// system has no timer to give.
uintptr_t StartTimer(unsigned milliseconds, std::function<void()> tick);
void StopTimer(uintptr_t timer);

int ScreenPixelsPerInch();
// A colour of the system's scheme by its index (COLOR_BTNFACE, ...), and
// who is told when the scheme changes.
uint32_t SystemColor(int index);
void SetColorChangeHandler(std::function<void()> handler);
TGeometry ScreenSize();

// A modal message box; flags and result are MessageBoxW's.
int ShowMessageBox(TWindow owner, const std::string& text, const std::string& caption, unsigned flags);

struct TMenuEntry {
  std::string Text;  // "-": a separator
  bool Enabled = true;
  bool Checked = false;
  unsigned Id = 0;   // 0 with children: a submenu
  std::vector<TMenuEntry> Children;
};
// Shows the menu at the screen point until closed; the chosen entry's id,
// 0 when none was.
unsigned TrackMenu(TWindow owner, const std::vector<TMenuEntry>& entries, int x, int y);
// The window of the menu being tracked, 0 when none is.
TWindow TrackedMenuWindow();

struct TFileDialogRequest {
  bool Save = false;
  // The system asks before an existing file is chosen to save under.
  bool ConfirmOverwrite = false;
  std::string Title;
  std::string InitialDir;
  std::string FileName;
  // Description, patterns (";" between them).
  std::vector<std::pair<std::string, std::string>> Filters;
  int FilterIndex = 1;
  std::string DefaultExt;
};
struct TFileDialogResult {
  std::string FileName;
  int FilterIndex = 1;
};
std::optional<TFileDialogResult> RunFileDialog(TWindow owner, const TFileDialogRequest& request);

}  // namespace ostrane::win32

namespace ostrane::win32 {
// The session's start: the window classes, and the system's dpi taken as
// it is instead of a scaled 96.
void StartWindowSession();
}  // namespace ostrane::win32
