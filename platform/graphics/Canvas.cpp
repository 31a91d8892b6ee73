#include "platform/graphics/Canvas.h"

#include "platform/graphics/Graphic.h"

HDC TCanvas::Handle() {
  if (!FHandle && OnRequireHandle) OnRequireHandle();
  return FHandle;
}

void TCanvas::FillRect(const RECT& rect) {
  if (FBrush.Style() == TBrushStyle::bsClear) return;
  HDC dc = Handle();
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(FBrush.Color()));
  if (!brush) return;
  ::FillRect(dc, &rect, brush);
  DeleteObject(brush);
  if (OnChange) OnChange();
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  StretchDraw(RECT{x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic& graphic) {
  if (!Handle()) return;
  graphic.DrawOnCanvas(*this, rect);
  if (OnChange) OnChange();
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect) {
  HDC dc = Handle();
  HDC src = source.Handle();
  if (!dc || !src) return;
  StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, src, sourceRect.left,
             sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, SRCCOPY);
  if (OnChange) OnChange();
}
