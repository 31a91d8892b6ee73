#pragma once
// The capture button: press the left mouse button on it, drag the pointer
// over any window on the desktop and release it there; the window under the
// pointer is brought to the top and its whole window rectangle is copied
// into the button's bitmap, which the new-bitmap event then hands on.
// Escape or a right-button press during the drag cancels it; a release where
// the button was (a plain click), over the program's own form or where no
// window is captures nothing and raises no event. Where the desktop gives
// pixels only through its portal (GNOME), the press opens the desktop's own
// picker instead, the form hidden meanwhile, and what it chooses becomes
// the capture; a cancel there raises no event. A delayed capture takes the
// whole screen there.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/WindowHandle.h"
#include "platform/graphics/Bitmap.h"

// The bitmap stays owned by the sender; a handler that keeps the image copies it.
using TnbBitmapEvent = std::function<void(TObject* sender, TBitmap* bitmap)>;

class TnbGetWindowsHandleButton : public TButton {
  OSTRANE_CLASS(TnbGetWindowsHandleButton, TButton)
 public:
  explicit TnbGetWindowsHandleButton(TComponent* owner);
  ~TnbGetWindowsHandleButton() override;

  // Shrink the containing form to a strip while the button is held.
  bool HideWindow() const { return FHideWindow; }
  void SetHideWindow(bool value) { FHideWindow = value; }
  const TnbBitmapEvent& OnNewBitmap() const { return FOnNewBitmap; }
  void SetOnNewBitmap(TnbBitmapEvent handler) { FOnNewBitmap = std::move(handler); }

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

  // Draw the pointer into the captures it takes (off at first).
  bool IncludePointer() const { return FIncludePointer; }
  void SetIncludePointer(bool value) { FIncludePointer = value; }
  // A delayed capture: the form hides at once, a countdown shows, and at
  // its end the capture takes what a release at the pointer would take,
  // with the same steps. Escape during the countdown brings the form back
  // and keeps the image.
  void CaptureAfter(std::chrono::milliseconds delay);

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyPress(char& key) override;

 private:
  void WaitTimerTick(TObject* sender);
  // The desktop's picker, or the whole screen, through the portal.
  void CaptureThroughPortal(bool interactive);
  HWND WindowUnderPoint(int x, int y);
  void ShrinkParentForm();
  void RestoreParentForm();
  void CaptureWindow(HWND target);
  void WaitForSettledScreen(TScreenSettling* settling);
  void CaptureAt(POINT screenPoint);
  void ShowParentForm();
  TForm& ParentForm();
  // Ends the drag without a capture: the cursor and the form as they were.
  void CancelDrag();
  bool IsOwnWindow(HWND window);

  std::unique_ptr<TBitmap> FCaptureBitmap;
  // Owned as a component of the button too; released first by the destructor.
  std::unique_ptr<TTimer> FWaitTimer;
  std::unique_ptr<TTimer> FSettleTimer;
  TnbBitmapEvent FOnNewBitmap;
  bool FHideWindow = true;
  bool FIncludePointer = false;
  int32_t FSavedClientHeight = 0;
  int32_t FSavedClientWidth = 0;
  bool FSavedAutoScroll = false;
  // The desktop held the form in place while shrunk (ResizeInPlace).
  bool FShrinkHeld = false;
  // The form was maximized before the shrink.
  bool FSavedMaximized = false;
  // A left press started a drag that was neither released nor cancelled.
  bool FDragging = false;
  // Where the button was on the screen at the press: a release there is a
  // plain click, whatever the shrink moved there.
  RECT FPressedRect{};
};

// Makes the capture button known to form descriptions.
void RegisterCaptureComponents();
void UnregisterCaptureComponents();
