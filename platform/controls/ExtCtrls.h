#pragma once
// Panels, image views and timers.

#include <memory>

#include "platform/controls/Controls.h"
#include "platform/controls/ImageViewport.h"

class TPicture;
class TTimerImpl;

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TControl {
  OSTRANE_CLASS(TPanel, TControl)
 public:
  explicit TPanel(TComponent* owner);

  TPanelBevel BevelInner() const { return FBevelInner; }
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  int BevelWidth() const { return FBevelWidth; }
  int BorderWidth() const { return FBorderWidth; }
  void SetBevelInner(TPanelBevel bevel);
  void SetBevelOuter(TPanelBevel bevel);
  void SetBevelWidth(int width);
  void SetBorderWidth(int width);
  // Takes the parent's colour while set.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  void SetColor(TColor color) override;

  // Inside the bevels and the border.
  RECT ClientRect() const override;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

 private:
  TPanelBevel FBevelInner = TPanelBevel::bvNone;
  TPanelBevel FBevelOuter = TPanelBevel::bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  bool FParentColor = false;
};

class TImage : public TControl {
  OSTRANE_CLASS(TImage, TControl)
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  // What the view shows; it repaints whenever the picture changes.
  TPicture& Picture() const { return *FPicture; }
  // Without Stretch, Center or AutoSize the graphic is drawn at its natural
  // size from the top-left corner and clipped to the view.
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);

  // Without Stretch and Center the view scrolls a picture larger than
  // itself (bars, wheel, keys, a drag with the middle button or with the
  // left one while Space is held) and zooms it; the picture itself stays as
  // it is, so copies and saves take it whole. A new picture starts at its
  // top-left corner.
  bool Scrolls() const { return !FStretch && !FCenter; }
  const TImageViewport& Viewport() const { return FViewport; }
  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  void Fit();
  // The zoom or the picture's size changed.
  TNotifyEvent OnViewChange;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;

  // Platform side: the picture as 32-bit rows to paint, rebuilt after a change.
  void PictureChanged();
  // Platform side: the viewport after input; shows it and tells OnViewChange.
  TImageViewport& ViewportForInput() { return FViewport; }
  void ViewChanged(bool zoomChanged);

 private:
  // Puts the viewport's scroll bars and page on the screen (each backend).
  void ShowViewport();

  std::unique_ptr<TPicture> FPicture;
  TImageViewport FViewport;
  bool FStretch = false;
  bool FCenter = false;
  bool FAutoSize = false;
  bool FTransparent = false;
};

class TTimer : public TComponent {
  OSTRANE_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  // Milliseconds between ticks (1000 by default); 0 stops the timer.
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned interval);
  // The timer runs while enabled with an interval and an OnTimer handler
  // (assign OnTimer before enabling). Starting fails with EOutOfResources
  // "Not enough timers available" when the system has no timer to give (no
  // event loop on this thread).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  bool ReadProperty(const std::string& name, const TFormValue& value, TReader& reader) override;
  void Loaded() override;

 private:
  void UpdateTimer();
  std::unique_ptr<TTimerImpl> FImpl;
  unsigned FInterval = 1000;
  bool FEnabled = true;
};
