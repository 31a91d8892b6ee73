#pragma once
// Which part of an image a view shows and how large: the zoom factor, the
// scroll offset, and the scroll bars the view needs. Toolkit-neutral: each
// backend feeds it the sizes and input and paints what it says.

#include <cstdint>

struct TViewportKey {
  enum TKind { None, Left, Right, Up, Down, PageUp, PageDown, Home, End } Kind = None;
  bool Ctrl = false;
};

class TImageViewport {
 public:
  // Zoom factors below and above 1:1 that the zoom steps through.
  static constexpr double kMinZoom = 1.0 / 8;
  static constexpr double kMaxZoom = 16;

  // A new image starts at its top-left corner; the zoom (or Fit) stays.
  void SetImageSize(int width, int height);
  // The view's whole client area and the thickness of a scroll bar in it.
  void SetViewSize(int width, int height, int barThickness);

  int ImageWidth() const { return FImageWidth; }
  int ImageHeight() const { return FImageHeight; }
  double Zoom() const { return FZoom; }
  bool Fitted() const { return FFit; }
  // The zoomed image's size in view pixels.
  int ContentWidth() const;
  int ContentHeight() const;
  // The scroll bars the view shows, and the part of the view left for the
  // image (the page) beside them.
  bool HorizontalBar() const { return FHorizontalBar; }
  bool VerticalBar() const { return FVerticalBar; }
  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  // The page's top-left corner in the zoomed image, in view pixels.
  int ScrollX() const { return FScrollX; }
  int ScrollY() const { return FScrollY; }
  int MaxScrollX() const;
  int MaxScrollY() const;
  void ScrollTo(int x, int y);
  void ScrollBy(int dx, int dy) { ScrollTo(FScrollX + dx, FScrollY + dy); }
  // Arrow keys by a line, page keys by a page, Home and End to the top and
  // bottom, with Ctrl to the top-left and bottom-right corners. True when
  // the key is one of them.
  bool Key(const TViewportKey& key);
  // A wheel turn of `steps` notches (positive away from the user).
  void Wheel(double steps, bool horizontal);
  int LineStep() const;

  // Zooms keeping the image point under the page point (x, y) in place.
  void ZoomAt(double zoom, int x, int y);
  // One step up or down from the current zoom, around a page point.
  void ZoomIn(int x, int y);
  void ZoomOut(int x, int y);
  void ZoomInAtCentre() { ZoomIn(FPageWidth / 2, FPageHeight / 2); }
  void ZoomOutAtCentre() { ZoomOut(FPageWidth / 2, FPageHeight / 2); }
  void ActualSize();
  // The whole image in the view, never above 1:1; kept through resizes
  // until another zoom is chosen.
  void Fit();

  // Whether a paint with this zoom enlarges by a whole factor (drawn with
  // square pixels) or shrinks (drawn smoothly).
  bool Shrinks() const { return FZoom < 1; }

  friend bool operator==(const TImageViewport&, const TImageViewport&) = default;

 private:
  void Layout();
  double FitZoom() const;

  int FImageWidth = 0, FImageHeight = 0;
  int FViewWidth = 0, FViewHeight = 0, FBar = 0;
  double FZoom = 1;
  bool FFit = false;
  bool FHorizontalBar = false, FVerticalBar = false;
  int FPageWidth = 0, FPageHeight = 0;
  int FScrollX = 0, FScrollY = 0;
};
