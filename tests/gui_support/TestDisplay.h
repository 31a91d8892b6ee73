#pragma once
// The X display as the GUI tests drive and watch it: fake input through
// XTest, top-level windows by title, geometry in root coordinates, the
// screen's pixels and the pointer's cursor through XFixes. X11 itself stays
// in the .cpp, so tests include this beside any other header.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui_support/TestImage.h"
#include "tests/gui_support/TestProcess.h"

namespace GuiTest {

using TWindowId = uint64_t;

struct TGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;  // root coordinates
  friend bool operator==(const TGeometry&, const TGeometry&) = default;
  int CenterX() const { return X + Width / 2; }
  int CenterY() const { return Y + Height / 2; }
};

struct TCursorImage {
  int Width = 0, Height = 0, XHot = 0, YHot = 0;
  unsigned long Serial = 0;
  std::string Name;  // the cursor's name where it was loaded by name ("hand2", "pointer"), else empty
  std::vector<uint32_t> Argb;
  bool SameImage(const TCursorImage& other) const {
    return Width == other.Width && Height == other.Height && XHot == other.XHot && YHot == other.YHot &&
           Argb == other.Argb;
  }
};

class TTestDisplay {
 public:
  // Opens $DISPLAY; throws std::runtime_error when there is none or XTest
  // is missing. X errors of this connection are counted, never fatal.
  TTestDisplay();
  ~TTestDisplay();
  TTestDisplay(const TTestDisplay&) = delete;
  TTestDisplay& operator=(const TTestDisplay&) = delete;

  int ScreenWidth() const;
  int ScreenHeight() const;
  TWindowId Root() const;
  // Whether a window manager has announced itself (_NET_SUPPORTING_WM_CHECK).
  bool HasWindowManager();

  // Input, flushed and synchronised with the server after each call.
  void MovePointer(int x, int y);
  // X buttons: 1 left, 2 middle, 3 right.
  void PressButton(int button);
  void ReleaseButton(int button);
  void Click(int button = 1);
  // Presses the chord and releases it in reverse: "Ctrl+C", "Ctrl+Insert",
  // "Shift+Insert", "F1", "Return", "Escape", "Alt+F4"; modifier names
  // Ctrl, Shift, Alt, the key any keysym name.
  void KeyChord(const std::string& chord);
  void TypeText(const std::string& ascii);
  // Holds a key (a name as in KeyChord) down until released.
  void PressKey(const std::string& name);
  void ReleaseKey(const std::string& name);
  // Pointer position in root coordinates.
  std::pair<int, int> PointerPosition();

  // The viewable window whose _NET_WM_NAME or WM_NAME equals the title,
  // searched through the whole tree; nothing when there is none.
  std::optional<TWindowId> FindWindow(const std::string& title);
  // Throws std::runtime_error when no such window shows within the timeout.
  TWindowId WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = 10000ms);
  bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout = 5000ms);
  std::vector<TWindowId> FindWindows(const std::string& title);
  std::string WindowTitle(TWindowId window);
  bool IsShown(TWindowId window);
  // The window's own rectangle (inside its border) in root coordinates.
  std::optional<TGeometry> Geometry(TWindowId window);
  // How often the window was mapped since the first call for it, which starts
  // counting: a form hidden and shown again (during a capture) counts one.
  int MapCount(TWindowId window);
  // The geometry once the window is shown and has kept it over a few polls
  // (a window manager may still move it after mapping); throws
  // std::runtime_error when it does not settle within the timeout.
  TGeometry SteadyGeometry(TWindowId window, std::chrono::milliseconds timeout = 10000ms);
  // The ancestor that is a child of the root: the window manager's frame
  // under a reparenting manager, the window itself without one.
  TWindowId TopLevelFrame(TWindowId window);
  // Children in stacking order, bottom first.
  std::vector<TWindowId> Children(TWindowId window);
  // The window currently reported active by the window manager
  // (_NET_ACTIVE_WINDOW), else the input focus.
  TWindowId ActiveWindow();
  // Asks the window manager to activate the window, or sets the focus.
  void Activate(TWindowId window);
  // Asks for a new place and size of the window's own rectangle, as a user
  // dragging its frame would: the window manager (when there is one)
  // applies the window's size hints.
  void MoveResize(TWindowId window, int x, int y, int width, int height);
  // The smallest size the window's hints (WM_NORMAL_HINTS) allow, if any.
  std::optional<std::pair<int, int>> MinSizeHint(TWindowId window);
  // Asks the window to close (WM_DELETE_WINDOW), as a close button does.
  void RequestClose(TWindowId window);
  // Asks the window manager to maximize the window or make it normal again
  // (_NET_WM_STATE), as its title bar's button does.
  void SetMaximized(TWindowId window, bool maximized);
  // Whether the window's _NET_WM_STATE holds both maximized states.
  bool IsMaximized(TWindowId window);

  // The screen's pixels (root window); a part of it in root coordinates.
  TTestImage Screenshot();
  TTestImage ScreenArea(const TGeometry& area);
  // Whether the area shows text in a dark colour (a drawn caption, an
  // enabled button's or menu item's, rather than a greyed or blank one).
  bool ShowsDarkText(const TGeometry& area);
  // The cursor shown at the pointer now (XFixes).
  TCursorImage CurrentCursor();
  // The image of a cursor from the core cursor font (XC_hand2 is 60),
  // as XFixes shows it while the pointer is over a window wearing it.
  TCursorImage FontCursorImage(unsigned shape);

  // Waits until all requests were handled and events delivered.
  void Sync();
  // Waits until the program owning the window has handled the input sent
  // so far: it answers the window manager's ping (_NET_WM_PING) in turn
  // with its other events, and a second ping is answered only after the
  // first one's pass of the event loop delivered them. False after the
  // timeout or when the window does not answer.
  bool WaitUntilHandled(TWindowId window, std::chrono::milliseconds timeout = 5000ms);
  int ErrorCount() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Saves a screenshot under the build's test output folder
// ($OSTRANE_SCREENSHOT_DIR, else /tmp/ostrane-screenshots) and returns the path.
std::string SaveScreenshot(TTestDisplay& display, const std::string& name);

}  // namespace GuiTest
