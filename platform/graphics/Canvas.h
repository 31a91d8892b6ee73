#pragma once
// A drawing surface over a device context, with the brush, pen and font the
// drawing operations use.

#include <functional>

#include "platform/base/ClassInfo.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Colors.h"

class TGraphic;

enum class TBrushStyle { bsSolid, bsClear };

class TBrush {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle style) { FStyle = style; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
};

class TPen {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  int Width() const { return FWidth; }
  void SetWidth(int width) { FWidth = width; }

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
};

class TCanvas : public TObject {
  OSTRANE_CLASS(TCanvas, TObject)
 public:
  TCanvas() = default;
  ~TCanvas() override = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context; a canvas that owns none may create it on demand
  // (a bitmap's canvas does).
  HDC Handle();
  void SetHandle(HDC dc) { FHandle = dc; }
  bool HandleAllocated() const { return static_cast<bool>(FHandle); }

  TBrush& Brush() { return FBrush; }
  TPen& Pen() { return FPen; }

  // Fills the rectangle (right and bottom edges excluded) with the brush.
  void FillRect(const RECT& rect);
  // Draws the graphic with its top-left corner at (x, y) in its own size:
  // the graphic's DrawOnCanvas with the rectangle (x, y, x + width, y + height).
  void Draw(int x, int y, TGraphic& graphic);
  void StretchDraw(const RECT& rect, TGraphic& graphic);
  void CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect);

  // The canvas lock: held while another party copies into the surface.
  void Lock() { ++FLockCount; }
  void Unlock() { if (FLockCount > 0) --FLockCount; }
  bool Locked() const { return FLockCount > 0; }

  // Called before the handle is used, so an owner can provide it.
  std::function<void()> OnRequireHandle;
  // Called after drawing changed the surface.
  std::function<void()> OnChange;

 private:
  HDC FHandle;
  TBrush FBrush;
  TPen FPen;
  int FLockCount = 0;
};
