#include "platform/graphics/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileRecords.h"

namespace MetafilePlayer {
namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(RtlText::SInvalidMetafile); }

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr uint32_t EmfSignature = 0x464D4520;
constexpr double PixelsPerInch = 96;
constexpr int MaxSide = 8192;  // larger pictures are shown scaled down

// The pixels one playing may paint, all records together: each pixel of the
// destination many times over, within bounds. A small file of records that
// each fill the whole picture would otherwise keep the player busy for
// hours; the records past the budget are not played.
uint64_t PaintBudget(const RECT& rect) {
  uint64_t area = uint64_t(std::max<int64_t>(int64_t(rect.right) - rect.left, 0)) *
                  uint64_t(std::max<int64_t>(int64_t(rect.bottom) - rect.top, 0));
  return std::clamp<uint64_t>(256 * area, uint64_t{1} << 26, uint64_t{1} << 31);
}

// The picture size in pixels, kept to MaxSide a side with its aspect.
void SetSize(TInfo& info, double width, double height) {
  width = std::fabs(width);
  height = std::fabs(height);
  double largest = std::max(width, height);
  if (largest > MaxSide) {
    width *= MaxSide / largest;
    height *= MaxSide / largest;
  }
  info.Width = static_cast<int>(std::lround(width));
  info.Height = static_cast<int>(std::lround(height));
}

// In memory or on disk, a header of nine words, from either version.
bool IsWmfHeader(const TBytes& data, size_t at) {
  TWmfFileHeader header = data.Read<TWmfFileHeader>(at);
  return data.Has(at, sizeof(TWmfFileHeader)) && (header.Type == 1 || header.Type == 2) &&
         header.HeaderWords == sizeof(TWmfFileHeader) / 2 && (header.Version == 0x0100 || header.Version == 0x0300);
}

// A WMF without the placeable header says its size only through its window.
TFrame WindowOfPlainWmf(const TBytes& data) {
  TFrame frame{0, 0, 256, 256};
  bool haveOrigin = false, haveExtent = false;
  for (size_t at = sizeof(TWmfFileHeader); data.Has(at, sizeof(TWmfHeader)) && !(haveOrigin && haveExtent);) {
    TWmfHeader header = data.Read<TWmfHeader>(at);
    uint64_t size = uint64_t(header.Size.Value()) * 2;
    TWmf function = TWmf(header.Function);
    if (size < sizeof(TWmfHeader) || !data.Has(at, size) || function == TWmf::Eof) break;
    TWmfPoint point = data.Read<TWmfPoint>(at);
    if (function == TWmf::SetWindowOrg && !haveOrigin) {
      double width = frame.Right - frame.Left, height = frame.Bottom - frame.Top;
      frame = {double(point.X), double(point.Y), point.X + width, point.Y + height};
      haveOrigin = true;
    } else if (function == TWmf::SetWindowExt && !haveExtent) {
      frame.Right = frame.Left + point.X;
      frame.Bottom = frame.Top + point.Y;
      haveExtent = true;
    }
    at += size;
  }
  return frame;
}

// ---- Logical objects and the drawing state

enum class TObjectKind { None, Pen, Brush, Font, Other };

struct TLogicalObject {
  TObjectKind Kind = TObjectKind::None;
  int Style = 0;
  double Width = 0;  // pens: logical units; 0 or cosmetic: one pixel
  bool Cosmetic = false;
  COLORREF Color = 0;
  double Height = 0;  // fonts: logical units; 0: the default size
  int Weight = FW_NORMAL;
  bool Italic = false;
};

TLogicalObject Pen(int style, double width, COLORREF color, bool cosmetic) {
  return {TObjectKind::Pen, int(style & PenStyleMask), width, cosmetic || width == 0, color & 0xFFFFFF};
}
TLogicalObject Brush(int style, COLORREF color) {
  // Pattern brushes paint in one grey here; hatched ones in their colour.
  if (style == BrushPattern || style == BrushDibPattern || style == BrushDibPatternPt) color = RGB(128, 128, 128);
  return {TObjectKind::Brush, style == BrushNull ? BrushNull : BrushSolid, 0, false, color & 0xFFFFFF};
}
TLogicalObject Font(double height, int weight, bool italic) {
  TLogicalObject font{TObjectKind::Font};
  font.Height = height;
  font.Weight = weight;
  font.Italic = italic;
  return font;
}

struct TWorld {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
};

TWorld World(const TXForm& form) {
  return {Finite(form.M11), Finite(form.M12), Finite(form.M21), Finite(form.M22), Finite(form.Dx), Finite(form.Dy)};
}

// The transform a then b.
TWorld Multiply(const TWorld& a, const TWorld& b) {
  return {a.M11 * b.M11 + a.M12 * b.M21, a.M11 * b.M12 + a.M12 * b.M22,      a.M21 * b.M11 + a.M22 * b.M21,
          a.M21 * b.M12 + a.M22 * b.M22, a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, a.Dx * b.M12 + a.Dy * b.M22 + b.Dy};
}

struct TMapping {
  TWorld World;
  int MapMode = MapText;
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
};

struct TState {
  TMapping Mapping;
  TLogicalObject Pen = MetafilePlayer::Pen(0, 0, RGB(0, 0, 0), true);
  TLogicalObject Brush = MetafilePlayer::Brush(BrushSolid, RGB(255, 255, 255));
  TLogicalObject Font = MetafilePlayer::Font(0, FW_NORMAL, false);
  double X = 0, Y = 0;  // current position, logical
  int TextAlign = 0;
  int BkMode = BkOpaque;
  COLORREF BkColor = RGB(255, 255, 255);
  COLORREF TextColor = RGB(0, 0, 0);
  int FillMode = ALTERNATE;
};

// A GDI object the player made and selected; the context's own object is
// selected back at the end.
class TSelected {
 public:
  TSelected(HDC dc, TGdiKind kind) : FDc(dc), FOriginal(GetCurrentObject(dc, kind)) {}
  ~TSelected() {
    if (FOriginal) SelectObject(FDc, FOriginal);
    if (FCurrent) DeleteObject(FCurrent);
  }
  TSelected(const TSelected&) = delete;
  TSelected& operator=(const TSelected&) = delete;
  void Replace(HGDIOBJ object) {
    if (!object) return;
    SelectObject(FDc, object);
    if (FCurrent) DeleteObject(FCurrent);
    FCurrent = object;
  }

 private:
  HDC FDc;
  HGDIOBJ FOriginal;
  HGDIOBJ FCurrent{};
};

using TFigure = std::vector<POINT>;

// Where a bitmap goes, in logical units, and which part of it.
struct TBlt {
  int64_t X, Y, Width, Height;
  int XSrc, YSrc, SrcWidth, SrcHeight;
  UINT Usage;
  DWORD Rop;
};

class TPlayer {
 public:
  TPlayer(HDC dc, const RECT& rect, const TInfo& info);
  ~TPlayer();
  void PlayWmf(const TBytes& data, size_t first);
  void PlayEmf(const TBytes& data);

 private:
  // Mapping.
  void DeviceD(double x, double y, double& dx, double& dy) const;
  POINT Device(double x, double y) const;
  double ScaleX() const;
  double ScaleY() const;
  bool Rotated() const { return FState.Mapping.World.M12 != 0 || FState.Mapping.World.M21 != 0; }

  // Objects.
  void RealizeAll();
  void RealizePen();
  void RealizeBrush();
  void RealizeFont();
  void Select(const TLogicalObject& object);
  void SelectStock(uint32_t index);
  TLogicalObject* Slot(uint32_t index);
  void CreateWmfObject(const TLogicalObject& object);
  void SaveDC();
  void RestoreDC(int which);
  void SetFillMode(uint32_t mode);

  // Drawing.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Shape(const TFigure& points, bool closed, bool fill);
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  void PolyPolygon(const std::vector<TFigure>& figures, bool fill);
  void Bezier(const std::vector<POINT>& points, bool fromCurrent);
  void Text(double x, double y, const std::string& text);
  void Dib(const TBytes& record, size_t bmiOffset, uint64_t bmiSize, size_t bitsOffset, uint64_t bitsSize,
           const TBlt& blt);
  void PackedDib(const TBytes& record, size_t dibOffset, const TBlt& blt);
  void PatBlt(double x, double y, double width, double height, DWORD rop);

  // Paths (EMF): the figures collect in device coordinates.
  void AddFigure(const TFigure& figure, bool closed);
  void UsePath(bool stroke, bool fill);

  std::vector<POINT> Points(const TBytes& r, size_t offset, uint64_t count, bool sixteen) const;

  // Records: one short handler a kind, found in the format's table.
  using TRecordHandler = void (TPlayer::*)(const TBytes& record);
  template <class TKind>
  struct THandler {
    TKind Kind;
    TRecordHandler Play;
  };
  static const THandler<TWmf> WmfHandlers[];
  static const THandler<TEmr> EmfHandlers[];
  template <class TKind, size_t Count>
  void Play(const THandler<TKind> (&handlers)[Count], TKind kind, const TBytes& record);

  void WmfSetWindowOrg(const TBytes& r);
  void WmfSetWindowExt(const TBytes& r);
  void WmfSetBkColor(const TBytes& r);
  void WmfSetTextColor(const TBytes& r);
  void WmfSetBkMode(const TBytes& r);
  void WmfSetPolyFillMode(const TBytes& r);
  void WmfSetTextAlign(const TBytes& r);
  void WmfMoveTo(const TBytes& r);
  void WmfLineTo(const TBytes& r);
  void WmfRectangle(const TBytes& r);
  void WmfRoundRect(const TBytes& r);
  void WmfEllipse(const TBytes& r);
  void WmfPolygon(const TBytes& r);
  void WmfPolyline(const TBytes& r);
  void WmfPolyPolygon(const TBytes& r);
  void WmfPatBlt(const TBytes& r);
  void WmfTextOut(const TBytes& r);
  void WmfExtTextOut(const TBytes& r);
  void WmfCreatePenIndirect(const TBytes& r);
  void WmfCreateBrushIndirect(const TBytes& r);
  void WmfCreateFontIndirect(const TBytes& r);
  void WmfCreatePatternBrush(const TBytes& r);
  void WmfCreateOther(const TBytes& r);
  void WmfSelectObject(const TBytes& r);
  void WmfDeleteObject(const TBytes& r);
  void WmfSaveDC(const TBytes& r);
  void WmfRestoreDC(const TBytes& r);
  void WmfStretchDib(const TBytes& r);
  void WmfDibStretchBlt(const TBytes& r);
  void WmfDibBitBlt(const TBytes& r);

  template <bool Sixteen>
  void EmfPolyBezier(const TBytes& r);
  template <bool Sixteen>
  void EmfPolyBezierTo(const TBytes& r);
  template <bool Sixteen>
  void EmfPolygon(const TBytes& r);
  template <bool Sixteen>
  void EmfPolyline(const TBytes& r);
  template <bool Sixteen>
  void EmfPolylineTo(const TBytes& r);
  template <bool Sixteen, bool Fill>
  void EmfPolyPoly(const TBytes& r);
  void EmfSetWindowExtEx(const TBytes& r);
  void EmfSetWindowOrgEx(const TBytes& r);
  void EmfSetViewportExtEx(const TBytes& r);
  void EmfSetViewportOrgEx(const TBytes& r);
  void EmfSetMapMode(const TBytes& r);
  void EmfSetBkMode(const TBytes& r);
  void EmfSetPolyFillMode(const TBytes& r);
  void EmfSetStretchBltMode(const TBytes& r);
  void EmfSetTextAlign(const TBytes& r);
  void EmfSetTextColor(const TBytes& r);
  void EmfSetBkColor(const TBytes& r);
  void EmfMoveToEx(const TBytes& r);
  void EmfLineTo(const TBytes& r);
  void EmfSaveDC(const TBytes& r);
  void EmfRestoreDC(const TBytes& r);
  void EmfSetWorldTransform(const TBytes& r);
  void EmfModifyWorldTransform(const TBytes& r);
  void EmfSelectObject(const TBytes& r);
  void EmfCreatePen(const TBytes& r);
  void EmfExtCreatePen(const TBytes& r);
  void EmfCreateBrushIndirect(const TBytes& r);
  void EmfCreatePatternBrush(const TBytes& r);
  void EmfExtCreateFontIndirectW(const TBytes& r);
  void EmfCreatePalette(const TBytes& r);
  void EmfDeleteObject(const TBytes& r);
  void EmfEllipse(const TBytes& r);
  void EmfRectangle(const TBytes& r);
  void EmfBeginPath(const TBytes& r);
  void EmfEndPath(const TBytes& r);
  void EmfCloseFigure(const TBytes& r);
  void EmfFillPath(const TBytes& r);
  void EmfStrokeAndFillPath(const TBytes& r);
  void EmfStrokePath(const TBytes& r);
  void EmfAbortPath(const TBytes& r);
  void Blt(const TBytes& r, const TEmrBitBlt& blt, int32_t srcWidth, int32_t srcHeight);
  void EmfBitBlt(const TBytes& r);
  void EmfStretchBlt(const TBytes& r);
  void EmfStretchDIBits(const TBytes& r);
  template <bool Wide>
  void EmfExtTextOut(const TBytes& r);

  // Counts the box's pixels inside the destination against the budget;
  // false once it is spent (and then nothing more is played).
  bool Charge(int64_t left, int64_t top, int64_t right, int64_t bottom);
  bool Spend(uint64_t pixels);
  RECT Visible(int64_t left, int64_t top, int64_t right, int64_t bottom) const;
  bool ChargePoints(const POINT* points, size_t count);
  bool ChargeLine(POINT from, POINT to);

  HDC FDc;
  RECT FRect;
  TInfo FInfo;
  double FScaleX = 1, FScaleY = 1;  // frame units to destination pixels
  double FPixelsPerMmX = 96 / 25.4, FPixelsPerMmY = 96 / 25.4;
  TState FState;
  std::vector<TState> FSaved;
  std::vector<TLogicalObject> FObjects;
  TSelected FPen, FBrush, FFont;
  COLORREF FOriginalText, FOriginalBk;
  int FOriginalFillMode;
  bool FInPath = false;
  std::vector<TFigure> FPath;
  std::vector<bool> FPathClosed;
  int FPenWidth = 1;
  uint64_t FBudget = 0;
  bool FSpent = false;
};

TPlayer::TPlayer(HDC dc, const RECT& rect, const TInfo& info)
    : FDc(dc),
      FRect(rect),
      FInfo(info),
      FPen(dc, TGdiKind::Pen),
      FBrush(dc, TGdiKind::Brush),
      FFont(dc, TGdiKind::Font),
      FOriginalText(GetTextColor(dc)),
      FOriginalBk(GetBkColor(dc)),
      FOriginalFillMode(GetPolyFillMode(dc)),
      FBudget(PaintBudget(rect)) {
  double frameWidth = info.Frame.Right - info.Frame.Left, frameHeight = info.Frame.Bottom - info.Frame.Top;
  FScaleX = frameWidth != 0 ? (rect.right - rect.left) / frameWidth : 1;
  FScaleY = frameHeight != 0 ? (rect.bottom - rect.top) / frameHeight : 1;
  if (info.Kind != TKind::Emf) {
    FState.Mapping.WinOrgX = info.Frame.Left;
    FState.Mapping.WinOrgY = info.Frame.Top;
    FState.Mapping.WinExtX = frameWidth ? frameWidth : 1;
    FState.Mapping.WinExtY = frameHeight ? frameHeight : 1;
  }
  SetTextColor(dc, FState.TextColor);
  SetBkColor(dc, FState.BkColor);
  SetPolyFillMode(dc, FState.FillMode);
  RealizeAll();
}

TPlayer::~TPlayer() {
  SetTextColor(FDc, FOriginalText);
  SetBkColor(FDc, FOriginalBk);
  if (FOriginalFillMode) SetPolyFillMode(FDc, FOriginalFillMode);
}

// ---- Mapping

void TPlayer::DeviceD(double x, double y, double& dx, double& dy) const {
  const TMapping& m = FState.Mapping;
  if (FInfo.Kind != TKind::Emf) {
    // A WMF's window fills the destination.
    dx = FRect.left + (x - m.WinOrgX) * (FRect.right - FRect.left) / m.WinExtX;
    dy = FRect.top + (y - m.WinOrgY) * (FRect.bottom - FRect.top) / m.WinExtY;
    return;
  }
  const TWorld& w = m.World;
  double wx = x * w.M11 + y * w.M21 + w.Dx, wy = x * w.M12 + y * w.M22 + w.Dy;
  double px = wx - m.WinOrgX, py = wy - m.WinOrgY;
  switch (m.MapMode) {
    case MapIsotropic:  // one scale for both axes
    case MapAnisotropic: {
      double sx = m.VpExtX / m.WinExtX, sy = m.VpExtY / m.WinExtY;
      if (m.MapMode == MapIsotropic) {
        double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
      }
      px *= sx;
      py *= sy;
      break;
    }
    case MapLowMetric:
    case MapHighMetric:
    case MapLowEnglish:
    case MapHighEnglish:
    case MapTwips: {  // y upwards
      static constexpr double MmPerUnit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
      px *= FPixelsPerMmX * MmPerUnit[m.MapMode];
      py *= -FPixelsPerMmY * MmPerUnit[m.MapMode];
      break;
    }
    default:
      break;
  }
  px += m.VpOrgX;
  py += m.VpOrgY;
  dx = FRect.left + (px - FInfo.Frame.Left) * FScaleX;
  dy = FRect.top + (py - FInfo.Frame.Top) * FScaleY;
}

POINT TPlayer::Device(double x, double y) const {
  double dx, dy;
  DeviceD(x, y, dx, dy);
  auto clampToInt = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1.0e8, 1.0e8))); };
  return {clampToInt(dx), clampToInt(dy)};
}

double TPlayer::ScaleX() const {
  double x0, y0, x1, y1;
  DeviceD(0, 0, x0, y0);
  DeviceD(1, 0, x1, y1);
  return std::min(std::hypot(x1 - x0, y1 - y0), 1.0e4);
}

double TPlayer::ScaleY() const {
  double x0, y0, x1, y1;
  DeviceD(0, 0, x0, y0);
  DeviceD(0, 1, x1, y1);
  return std::min(std::hypot(x1 - x0, y1 - y0), 1.0e4);
}

// ---- Objects

void TPlayer::RealizePen() {
  const TLogicalObject& pen = FState.Pen;
  int width = pen.Cosmetic ? 1 : static_cast<int>(std::clamp(std::lround(pen.Width * ScaleX()), 1L, 1000L));
  FPen.Replace(CreatePen(pen.Style == PS_NULL ? PS_NULL : PS_SOLID, width, pen.Color));
  FPenWidth = width;
}

bool TPlayer::Spend(uint64_t pixels) {
  if (FSpent || pixels > FBudget)
    FSpent = true;
  else
    FBudget -= pixels;
  return !FSpent;
}

// The box, widened by the pen and cut to the destination.
RECT TPlayer::Visible(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return {LONG(std::clamp<int64_t>(left - FPenWidth, FRect.left, FRect.right)),
          LONG(std::clamp<int64_t>(top - FPenWidth, FRect.top, FRect.bottom)),
          LONG(std::clamp<int64_t>(right + FPenWidth, FRect.left, FRect.right)),
          LONG(std::clamp<int64_t>(bottom + FPenWidth, FRect.top, FRect.bottom))};
}

bool TPlayer::Charge(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  RECT box = Visible(left, top, right, bottom);
  return Spend(uint64_t(box.right - box.left) * uint64_t(box.bottom - box.top));
}

bool TPlayer::ChargePoints(const POINT* points, size_t count) {
  if (count == 0) return !FSpent;
  int64_t left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (size_t i = 1; i < count; ++i) {
    left = std::min<int64_t>(left, points[i].x);
    right = std::max<int64_t>(right, points[i].x);
    top = std::min<int64_t>(top, points[i].y);
    bottom = std::max<int64_t>(bottom, points[i].y);
  }
  return Charge(left, top, right, bottom);
}

// A line costs its visible length times the pen's width, not its box.
bool TPlayer::ChargeLine(POINT from, POINT to) {
  RECT box = Visible(from.x, from.y, to.x, to.y);
  uint64_t length = uint64_t(std::max(box.right - box.left, box.bottom - box.top));
  return Spend(length * uint64_t(2 * FPenWidth + 1));
}

void TPlayer::RealizeBrush() {
  const TLogicalObject& brush = FState.Brush;
  FBrush.Replace(brush.Style == BrushNull ? GetStockObject(NULL_BRUSH) : HGDIOBJ(CreateSolidBrush(brush.Color)));
}

void TPlayer::RealizeFont() {
  const TLogicalObject& font = FState.Font;
  int height =
      font.Height == 0 ? 16 : static_cast<int>(std::clamp(std::lround(std::fabs(font.Height) * ScaleY()), 1L, 2000L));
  FFont.Replace(CreateFontA(height, font.Weight, font.Italic, nullptr));
}

void TPlayer::RealizeAll() {
  RealizePen();
  RealizeBrush();
  RealizeFont();
  SetTextColor(FDc, FState.TextColor);
  SetBkColor(FDc, FState.BkColor);
  SetPolyFillMode(FDc, FState.FillMode);
}

void TPlayer::Select(const TLogicalObject& object) {
  switch (object.Kind) {
    case TObjectKind::Pen:
      FState.Pen = object;
      return RealizePen();
    case TObjectKind::Brush:
      FState.Brush = object;
      return RealizeBrush();
    case TObjectKind::Font:
      FState.Font = object;
      return RealizeFont();
    default:
      return;
  }
}

void TPlayer::SelectStock(uint32_t index) {
  switch (index) {
    case StockWhiteBrush:
      return Select(Brush(BrushSolid, RGB(255, 255, 255)));
    case StockLightGrayBrush:
      return Select(Brush(BrushSolid, RGB(192, 192, 192)));
    case StockGrayBrush:
      return Select(Brush(BrushSolid, RGB(128, 128, 128)));
    case StockDarkGrayBrush:
      return Select(Brush(BrushSolid, RGB(64, 64, 64)));
    case StockBlackBrush:
      return Select(Brush(BrushSolid, RGB(0, 0, 0)));
    case StockNullBrush:
      return Select(Brush(BrushNull, 0));
    case StockWhitePen:
      return Select(Pen(PS_SOLID, 0, RGB(255, 255, 255), true));
    case StockBlackPen:
      return Select(Pen(PS_SOLID, 0, RGB(0, 0, 0), true));
    case StockNullPen:
      return Select(Pen(PS_NULL, 0, 0, true));
    default:
      if (index >= StockFirstFont && index <= StockLastFont) Select(Font(0, FW_NORMAL, false));
      return;
  }
}

TLogicalObject* TPlayer::Slot(uint32_t index) {
  if (index >= 65536) return nullptr;
  if (index >= FObjects.size()) FObjects.resize(index + 1);
  return &FObjects[index];
}

// A WMF object takes the lowest free slot of the table.
void TPlayer::CreateWmfObject(const TLogicalObject& object) {
  for (TLogicalObject& slot : FObjects)
    if (slot.Kind == TObjectKind::None) {
      slot = object;
      return;
    }
  if (FObjects.size() < 65536) FObjects.push_back(object);
}

void TPlayer::SaveDC() {
  if (FSaved.size() < 4096) FSaved.push_back(FState);
}

void TPlayer::SetFillMode(uint32_t mode) {
  FState.FillMode = mode == WINDING ? WINDING : ALTERNATE;
  SetPolyFillMode(FDc, FState.FillMode);
}

void TPlayer::RestoreDC(int which) {
  // Negative: that many levels back; positive: the level of that number.
  size_t keep = which < 0 ? (FSaved.size() >= size_t(-int64_t(which)) ? FSaved.size() + which : FSaved.size())
                          : size_t(which) - 1;
  if (which == 0 || keep >= FSaved.size()) return;
  FState = FSaved[keep];
  FSaved.resize(keep);
  RealizeAll();
}

// ---- Drawing

void TPlayer::MoveTo(double x, double y) {
  FState.X = x;
  FState.Y = y;
  if (FInPath) AddFigure({Device(x, y)}, false);
}

void TPlayer::LineTo(double x, double y) {
  POINT from = Device(FState.X, FState.Y), to = Device(x, y);
  FState.X = x;
  FState.Y = y;
  if (FInPath) {
    if (FPath.empty()) AddFigure({from}, false);
    FPath.back().push_back(to);
    return;
  }
  if (!ChargeLine(from, to)) return;
  ::MoveToEx(FDc, from.x, from.y, nullptr);
  ::LineTo(FDc, to.x, to.y);
}

void TPlayer::Shape(const TFigure& points, bool closed, bool fill) {
  if (points.size() < 2) return;
  if (FInPath) return AddFigure(points, closed);
  if (closed && fill) {
    if (!ChargePoints(points.data(), points.size())) return;
  } else {
    for (size_t i = 1; i < points.size(); ++i)
      if (!ChargeLine(points[i - 1], points[i])) return;
  }
  if (closed && fill)
    ::Polygon(FDc, points.data(), static_cast<int>(points.size()));
  else if (closed) {
    TFigure ring = points;
    ring.push_back(points.front());
    ::Polyline(FDc, ring.data(), static_cast<int>(ring.size()));
  } else {
    ::Polyline(FDc, points.data(), static_cast<int>(points.size()));
  }
}

void TPlayer::Rectangle(double left, double top, double right, double bottom) {
  if (FInPath || Rotated())
    return Shape({Device(left, top), Device(right, top), Device(right, bottom), Device(left, bottom)}, true, true);
  POINT a = Device(left, top), b = Device(right, bottom);
  if (!Charge(a.x, a.y, b.x, b.y)) return;
  ::Rectangle(FDc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void TPlayer::Ellipse(double left, double top, double right, double bottom) {
  if (FInPath || Rotated()) {
    TFigure points;
    double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
    for (int i = 0; i < 64; ++i)
      points.push_back(Device(cx + rx * std::cos(i * M_PI / 32), cy + ry * std::sin(i * M_PI / 32)));
    return Shape(points, true, true);
  }
  POINT a = Device(left, top), b = Device(right, bottom);
  if (!Charge(a.x, a.y, b.x, b.y)) return;
  ::Ellipse(FDc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void TPlayer::PolyPolygon(const std::vector<TFigure>& figures, bool fill) {
  if (FInPath) {
    for (const TFigure& figure : figures) AddFigure(figure, fill);
    return;
  }
  if (!fill) {
    for (const TFigure& figure : figures) Shape(figure, false, false);
    return;
  }
  std::vector<POINT> points;
  std::vector<int> counts;
  for (const TFigure& figure : figures) {
    if (figure.size() < 2) continue;
    points.insert(points.end(), figure.begin(), figure.end());
    counts.push_back(static_cast<int>(figure.size()));
  }
  if (!ChargePoints(points.data(), points.size())) return;
  if (!counts.empty()) ::PolyPolygon(FDc, points.data(), counts.data(), static_cast<int>(counts.size()));
}

// Cubic Bézier segments after the start point, each flattened to 16 lines.
void TPlayer::Bezier(const std::vector<POINT>& points, bool fromCurrent) {
  std::vector<POINT> controls;
  if (fromCurrent) controls.push_back(Device(FState.X, FState.Y));
  controls.insert(controls.end(), points.begin(), points.end());
  if (controls.size() < 4) return;
  TFigure line{controls[0]};
  for (size_t i = 0; i + 3 < controls.size(); i += 3)
    for (int step = 1; step <= 16; ++step) {
      double t = step / 16.0, u = 1 - t;
      double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      line.push_back({LONG(std::lround(w0 * controls[i].x + w1 * controls[i + 1].x + w2 * controls[i + 2].x +
                                       w3 * controls[i + 3].x)),
                      LONG(std::lround(w0 * controls[i].y + w1 * controls[i + 1].y + w2 * controls[i + 2].y +
                                       w3 * controls[i + 3].y))});
    }
  if (FInPath && fromCurrent && !FPath.empty()) {
    FPath.back().insert(FPath.back().end(), line.begin() + 1, line.end());
    return;
  }
  Shape(line, false, false);
}

void TPlayer::Text(double x, double y, const std::string& text) {
  if (text.empty()) return;
  POINT at = Device(x, y);
  SIZE extent;
  GetTextExtentPoint32A(FDc, text.data(), static_cast<int>(text.size()), &extent);
  int align = FState.TextAlign;
  if ((align & AlignCenter) == AlignCenter)
    at.x -= extent.cx / 2;
  else if (align & AlignRight)
    at.x -= extent.cx;
  if ((align & AlignBaseline) == AlignBaseline)
    at.y -= extent.cy * 10 / 12;  // the built-in face's baseline
  else if (align & AlignBottom)
    at.y -= extent.cy;
  if (!Charge(at.x, at.y, int64_t(at.x) + extent.cx, int64_t(at.y) + extent.cy)) return;
  if (FState.BkMode == BkOpaque) {
    RECT box{at.x, at.y, static_cast<LONG>(std::min<int64_t>(int64_t(at.x) + extent.cx, INT32_MAX)), at.y + extent.cy};
    HBRUSH background = CreateSolidBrush(FState.BkColor);
    FillRect(FDc, &box, background);
    DeleteObject(background);
  }
  TextOutA(FDc, at.x, at.y, text.data(), static_cast<int>(text.size()));
}

void TPlayer::Dib(const TBytes& record, size_t bmiOffset, uint64_t bmiSize, size_t bitsOffset, uint64_t bitsSize,
                  const TBlt& blt) {
  if (bmiSize < 40 || !record.Has(bmiOffset, bmiSize) || !record.Has(bitsOffset, bitsSize)) return;
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, record.At(bmiOffset), 40);
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (h.biSize < 40 || h.biSize > bmiSize) return;
  uint64_t tableBytes = std::min<uint64_t>(bmiSize - h.biSize, sizeof(info.bmiColors));
  std::memcpy(info.bmiColors, record.At(bmiOffset + h.biSize), static_cast<size_t>(tableBytes));
  uint64_t needed = DibRowBytes(static_cast<uint64_t>(std::max<LONG>(h.biWidth, 0)), h.biBitCount) *
                    static_cast<uint64_t>(std::llabs(int64_t(h.biHeight)));
  if (needed == 0 || needed > bitsSize) return;
  POINT a = Device(double(blt.X), double(blt.Y)), b = Device(double(blt.X + blt.Width), double(blt.Y + blt.Height));
  if (!Charge(a.x, a.y, b.x, b.y)) return;
  StretchDIBits(FDc, a.x, a.y, b.x - a.x, b.y - a.y, blt.XSrc, blt.YSrc, blt.SrcWidth, blt.SrcHeight,
                record.At(bitsOffset), &info, blt.Usage, blt.Rop);
}

// A packed DIB (header, colour table, bits) as WMF records hold it.
void TPlayer::PackedDib(const TBytes& record, size_t dibOffset, const TBlt& blt) {
  uint32_t headerSize = record.U32(dibOffset);
  if (headerSize < 40 || !record.Has(dibOffset, headerSize)) return;
  int bitCount = record.U16(dibOffset + 14);
  uint32_t compression = record.U32(dibOffset + 16), used = record.U32(dibOffset + 32);
  uint64_t entries = bitCount <= 8 ? (used ? std::min<uint32_t>(used, 256) : (1u << bitCount)) : 0;
  uint64_t table =
      compression == BI_BITFIELDS && headerSize == 40 ? 12 : entries * (blt.Usage == DIB_PAL_COLORS ? 2 : 4);
  uint64_t bmiSize = headerSize + table;
  if (!record.Has(dibOffset, bmiSize)) return;
  Dib(record, dibOffset, bmiSize, dibOffset + bmiSize, record.Size() - dibOffset - bmiSize, blt);
}

void TPlayer::PatBlt(double x, double y, double width, double height, DWORD rop) {
  POINT a = Device(x, y), b = Device(x + width, y + height);
  RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!Charge(box.left, box.top, box.right, box.bottom)) return;
  if (rop == WHITENESS || rop == BLACKNESS) {
    HBRUSH solid = CreateSolidBrush(rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
    FillRect(FDc, &box, solid);
    DeleteObject(solid);
  } else if (rop == PATCOPY && FState.Brush.Style != BrushNull) {
    HBRUSH solid = CreateSolidBrush(FState.Brush.Color);
    FillRect(FDc, &box, solid);
    DeleteObject(solid);
  }
}

void TPlayer::AddFigure(const TFigure& figure, bool closed) {
  if (FPath.size() >= 65536) return;
  FPath.push_back(figure);
  FPathClosed.push_back(closed);
}

void TPlayer::UsePath(bool stroke, bool fill) {
  FInPath = false;
  std::vector<TFigure> figures;
  figures.swap(FPath);
  std::vector<bool> closed;
  closed.swap(FPathClosed);
  if (fill) {
    HGDIOBJ pen = stroke ? HGDIOBJ{} : SelectObject(FDc, GetStockObject(NULL_PEN));
    PolyPolygon(figures, true);
    if (pen) SelectObject(FDc, pen);
    if (stroke) return;
  }
  if (!stroke) return;
  for (size_t i = 0; i < figures.size(); ++i) Shape(figures[i], closed[i], false);
}

std::vector<POINT> TPlayer::Points(const TBytes& r, size_t offset, uint64_t count, bool sixteen) const {
  std::vector<POINT> points;
  uint64_t size = sixteen ? 4 : 8;
  if (count > r.Size() / size || !r.Has(offset, count * size)) return points;
  points.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    size_t at = offset + static_cast<size_t>(i * size);
    points.push_back(sixteen ? Device(r.I16(at), r.I16(at + 2)) : Device(r.I32(at), r.I32(at + 4)));
  }
  return points;
}

// Records of kinds not in the table are not drawn here.
template <class TKind, size_t Count>
void TPlayer::Play(const THandler<TKind> (&handlers)[Count], TKind kind, const TBytes& record) {
  auto handler = std::find_if(std::begin(handlers), std::end(handlers),
                              [kind](const THandler<TKind>& entry) { return entry.Kind == kind; });
  if (handler != std::end(handlers)) (this->*handler->Play)(record);
}

// ---- WMF records

std::string WmfString(const TBytes& r, size_t offset, size_t length) {
  std::string text;
  for (size_t i = 0; i < length && r.Has(offset + i, 1); ++i) text += static_cast<char>(r.U8(offset + i));
  return text;
}

void TPlayer::WmfSetWindowOrg(const TBytes& r) {
  TWmfPoint origin = r.Read<TWmfPoint>();
  FState.Mapping.WinOrgX = origin.X;
  FState.Mapping.WinOrgY = origin.Y;
}

void TPlayer::WmfSetWindowExt(const TBytes& r) {
  TWmfPoint extent = r.Read<TWmfPoint>();
  if (extent.X != 0 && extent.Y != 0) {
    FState.Mapping.WinExtX = extent.X;
    FState.Mapping.WinExtY = extent.Y;
  }
  RealizeAll();
}

void TPlayer::WmfSetBkColor(const TBytes& r) {
  FState.BkColor = r.Read<TWmfColor>().Color.Value() & 0xFFFFFF;
  SetBkColor(FDc, FState.BkColor);
}

void TPlayer::WmfSetTextColor(const TBytes& r) {
  FState.TextColor = r.Read<TWmfColor>().Color.Value() & 0xFFFFFF;
  SetTextColor(FDc, FState.TextColor);
}

void TPlayer::WmfSetBkMode(const TBytes& r) { FState.BkMode = r.Read<TWmfValue>().Value; }

void TPlayer::WmfSetPolyFillMode(const TBytes& r) { SetFillMode(r.Read<TWmfValue>().Value); }

void TPlayer::WmfSetTextAlign(const TBytes& r) { FState.TextAlign = r.Read<TWmfValue>().Value; }

void TPlayer::WmfMoveTo(const TBytes& r) {
  TWmfPoint to = r.Read<TWmfPoint>();
  MoveTo(to.X, to.Y);
}

void TPlayer::WmfLineTo(const TBytes& r) {
  TWmfPoint to = r.Read<TWmfPoint>();
  LineTo(to.X, to.Y);
}

void TPlayer::WmfRectangle(const TBytes& r) {
  TWmfBox box = r.Read<TWmfBox>();
  Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TPlayer::WmfRoundRect(const TBytes& r) {
  TWmfRoundRect box = r.Read<TWmfRoundRect>();
  Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TPlayer::WmfEllipse(const TBytes& r) {
  TWmfBox box = r.Read<TWmfBox>();
  Ellipse(box.Left, box.Top, box.Right, box.Bottom);
}

void TPlayer::WmfPolygon(const TBytes& r) {
  Shape(Points(r, sizeof(TWmfValue), r.Read<TWmfValue>().Value, true), true, true);
}

void TPlayer::WmfPolyline(const TBytes& r) {
  Shape(Points(r, sizeof(TWmfValue), r.Read<TWmfValue>().Value, true), false, false);
}

// The polygons' point counts, then all their points.
void TPlayer::WmfPolyPolygon(const TBytes& r) {
  uint16_t polygons = r.Read<TWmfValue>().Value;
  size_t counts = sizeof(TWmfValue), at = counts + 2 * size_t(polygons);
  std::vector<TFigure> figures;
  for (uint16_t i = 0; i < polygons && r.Has(at, 0); ++i) {
    uint16_t count = r.U16(counts + 2 * size_t(i));
    figures.push_back(Points(r, at, count, true));
    at += 4 * size_t(count);
  }
  PolyPolygon(figures, true);
}

void TPlayer::WmfPatBlt(const TBytes& r) {
  TWmfPatBlt blt = r.Read<TWmfPatBlt>();
  PatBlt(blt.Left, blt.Top, blt.Width, blt.Height, blt.Rop.Value());
}

// The string, padded to whole words, then the position.
void TPlayer::WmfTextOut(const TBytes& r) {
  uint16_t length = r.Read<TWmfValue>().Value;
  size_t after = sizeof(TWmfValue) + ((length + 1) & ~1u);
  Text(r.I16(after + 2), r.I16(after), WmfString(r, sizeof(TWmfValue), length));
}

void TPlayer::WmfExtTextOut(const TBytes& r) {
  TWmfExtTextOut text = r.Read<TWmfExtTextOut>();
  size_t at = sizeof(TWmfExtTextOut) + ((text.Options & TextOpaqueOrClipped) ? sizeof(int16_t[4]) : 0);
  Text(text.X, text.Y, WmfString(r, at, text.Length));
}

void TPlayer::WmfCreatePenIndirect(const TBytes& r) {
  TWmfCreatePenIndirect pen = r.Read<TWmfCreatePenIndirect>();
  CreateWmfObject(Pen(pen.Style, pen.WidthX, pen.Color.Value(), false));
}

void TPlayer::WmfCreateBrushIndirect(const TBytes& r) {
  TWmfCreateBrushIndirect brush = r.Read<TWmfCreateBrushIndirect>();
  CreateWmfObject(Brush(brush.Style, brush.Color.Value()));
}

void TPlayer::WmfCreateFontIndirect(const TBytes& r) {
  TWmfCreateFontIndirect font = r.Read<TWmfCreateFontIndirect>();
  CreateWmfObject(Font(font.Height, font.Weight, font.Italic() != 0));
}

void TPlayer::WmfCreatePatternBrush(const TBytes&) { CreateWmfObject(Brush(BrushDibPattern, 0)); }

// Palettes and regions take a slot but draw nothing.
void TPlayer::WmfCreateOther(const TBytes&) { CreateWmfObject(TLogicalObject{TObjectKind::Other}); }

void TPlayer::WmfSelectObject(const TBytes& r) {
  uint16_t index = r.Read<TWmfValue>().Value;
  if (index < FObjects.size()) Select(FObjects[index]);
}

void TPlayer::WmfDeleteObject(const TBytes& r) {
  uint16_t index = r.Read<TWmfValue>().Value;
  if (index < FObjects.size()) FObjects[index] = TLogicalObject{};
}

void TPlayer::WmfSaveDC(const TBytes&) { SaveDC(); }

void TPlayer::WmfRestoreDC(const TBytes& r) { RestoreDC(static_cast<int16_t>(r.Read<TWmfValue>().Value)); }

void TPlayer::WmfStretchDib(const TBytes& r) {
  TWmfStretchDib dib = r.Read<TWmfStretchDib>();
  PackedDib(r, sizeof(TWmfStretchDib),
            {dib.XDest, dib.YDest, dib.DestWidth, dib.DestHeight, dib.XSrc, dib.YSrc, dib.SrcWidth, dib.SrcHeight,
             dib.Usage, dib.Rop.Value()});
}

void TPlayer::WmfDibStretchBlt(const TBytes& r) {
  TWmfDibStretchBlt dib = r.Read<TWmfDibStretchBlt>();
  PackedDib(r, sizeof(TWmfDibStretchBlt),
            {dib.XDest, dib.YDest, dib.DestWidth, dib.DestHeight, dib.XSrc, dib.YSrc, dib.SrcWidth, dib.SrcHeight,
             DIB_RGB_COLORS, dib.Rop.Value()});
}

void TPlayer::WmfDibBitBlt(const TBytes& r) {
  TWmfDibBitBlt dib = r.Read<TWmfDibBitBlt>();
  PackedDib(r, sizeof(TWmfDibBitBlt),
            {dib.XDest, dib.YDest, dib.Width, dib.Height, dib.XSrc, dib.YSrc, dib.Width, dib.Height, DIB_RGB_COLORS,
             dib.Rop.Value()});
}

const TPlayer::THandler<TWmf> TPlayer::WmfHandlers[] = {
    {TWmf::SetWindowOrg, &TPlayer::WmfSetWindowOrg},
    {TWmf::SetWindowExt, &TPlayer::WmfSetWindowExt},
    {TWmf::SetBkColor, &TPlayer::WmfSetBkColor},
    {TWmf::SetTextColor, &TPlayer::WmfSetTextColor},
    {TWmf::SetBkMode, &TPlayer::WmfSetBkMode},
    {TWmf::SetPolyFillMode, &TPlayer::WmfSetPolyFillMode},
    {TWmf::SetTextAlign, &TPlayer::WmfSetTextAlign},
    {TWmf::MoveTo, &TPlayer::WmfMoveTo},
    {TWmf::LineTo, &TPlayer::WmfLineTo},
    {TWmf::Rectangle, &TPlayer::WmfRectangle},
    {TWmf::RoundRect, &TPlayer::WmfRoundRect},
    {TWmf::Ellipse, &TPlayer::WmfEllipse},
    {TWmf::Polygon, &TPlayer::WmfPolygon},
    {TWmf::Polyline, &TPlayer::WmfPolyline},
    {TWmf::PolyPolygon, &TPlayer::WmfPolyPolygon},
    {TWmf::PatBlt, &TPlayer::WmfPatBlt},
    {TWmf::TextOut, &TPlayer::WmfTextOut},
    {TWmf::ExtTextOut, &TPlayer::WmfExtTextOut},
    {TWmf::CreatePenIndirect, &TPlayer::WmfCreatePenIndirect},
    {TWmf::CreateBrushIndirect, &TPlayer::WmfCreateBrushIndirect},
    {TWmf::CreateFontIndirect, &TPlayer::WmfCreateFontIndirect},
    {TWmf::CreatePalette, &TPlayer::WmfCreateOther},
    {TWmf::CreateRegion, &TPlayer::WmfCreateOther},
    {TWmf::CreatePatternBrush, &TPlayer::WmfCreatePatternBrush},
    {TWmf::DibCreatePatternBrush, &TPlayer::WmfCreatePatternBrush},
    {TWmf::SelectObject, &TPlayer::WmfSelectObject},
    {TWmf::DeleteObject, &TPlayer::WmfDeleteObject},
    {TWmf::SaveDC, &TPlayer::WmfSaveDC},
    {TWmf::RestoreDC, &TPlayer::WmfRestoreDC},
    {TWmf::StretchDib, &TPlayer::WmfStretchDib},
    {TWmf::DibStretchBlt, &TPlayer::WmfDibStretchBlt},
    {TWmf::DibBitBlt, &TPlayer::WmfDibBitBlt},
};

void TPlayer::PlayWmf(const TBytes& data, size_t first) {
  for (size_t at = first; data.Has(at, sizeof(TWmfHeader)) && !FSpent;) {
    TWmfHeader header = data.Read<TWmfHeader>(at);
    uint64_t size = uint64_t(header.Size.Value()) * 2;
    if (size < sizeof(TWmfHeader) || !data.Has(at, size) || TWmf(header.Function) == TWmf::Eof) return;
    Play(WmfHandlers, TWmf(header.Function), data.Block(at, static_cast<size_t>(size)));
    at += static_cast<size_t>(size);
  }
}

// ---- EMF records

std::string EmfString(const TBytes& r, size_t offset, uint64_t count, bool wide) {
  std::string text;
  for (uint64_t i = 0; i < count && i < 65536; ++i) {
    unsigned c = wide ? r.U16(offset + 2 * i) : r.U8(offset + i);
    if (!r.Has(offset + (wide ? 2 : 1) * i, wide ? 2 : 1)) break;
    text += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  return text;
}

constexpr size_t PointBytes(bool sixteen) { return sixteen ? 4 : 8; }

template <bool Sixteen>
void TPlayer::EmfPolyBezier(const TBytes& r) {
  Bezier(Points(r, sizeof(TEmrPoly), r.Read<TEmrPoly>().Count, Sixteen), false);
}

// The last point becomes the current position, in logical units.
template <bool Sixteen>
void TPlayer::EmfPolyBezierTo(const TBytes& r) {
  uint32_t count = r.Read<TEmrPoly>().Count;
  std::vector<POINT> points = Points(r, sizeof(TEmrPoly), count, Sixteen);
  Bezier(points, true);
  if (points.empty()) return;
  size_t last = sizeof(TEmrPoly) + (count - 1) * PointBytes(Sixteen);
  FState.X = Sixteen ? r.I16(last) : r.I32(last);
  FState.Y = Sixteen ? r.I16(last + 2) : r.I32(last + 4);
}

template <bool Sixteen>
void TPlayer::EmfPolygon(const TBytes& r) {
  Shape(Points(r, sizeof(TEmrPoly), r.Read<TEmrPoly>().Count, Sixteen), true, true);
}

template <bool Sixteen>
void TPlayer::EmfPolyline(const TBytes& r) {
  Shape(Points(r, sizeof(TEmrPoly), r.Read<TEmrPoly>().Count, Sixteen), false, false);
}

template <bool Sixteen>
void TPlayer::EmfPolylineTo(const TBytes& r) {
  uint32_t count = r.Read<TEmrPoly>().Count;
  if (!r.Has(sizeof(TEmrPoly), uint64_t(count) * PointBytes(Sixteen))) return;
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = sizeof(TEmrPoly) + size_t(i) * PointBytes(Sixteen);
    if (Sixteen)
      LineTo(r.I16(at), r.I16(at + 2));
    else
      LineTo(r.I32(at), r.I32(at + 4));
  }
}

// The polygons' point counts, then all their points.
template <bool Sixteen, bool Fill>
void TPlayer::EmfPolyPoly(const TBytes& r) {
  uint32_t polygons = r.Read<TEmrPolyPoly>().Polygons;
  constexpr size_t counts = sizeof(TEmrPolyPoly);
  if (!r.Has(counts, uint64_t(polygons) * 4)) return;
  size_t at = counts + 4 * size_t(polygons);
  std::vector<TFigure> figures;
  for (uint32_t i = 0; i < polygons; ++i) {
    uint32_t count = r.U32(counts + 4 * size_t(i));
    if (!r.Has(at, uint64_t(count) * PointBytes(Sixteen))) return;
    figures.push_back(Points(r, at, count, Sixteen));
    at += size_t(count) * PointBytes(Sixteen);
  }
  PolyPolygon(figures, Fill);
}

void TPlayer::EmfSetWindowExtEx(const TBytes& r) {
  TEmrPoint extent = r.Read<TEmrPoint>();
  if (extent.X && extent.Y) {
    FState.Mapping.WinExtX = extent.X;
    FState.Mapping.WinExtY = extent.Y;
  }
  RealizeAll();
}

void TPlayer::EmfSetWindowOrgEx(const TBytes& r) {
  TEmrPoint origin = r.Read<TEmrPoint>();
  FState.Mapping.WinOrgX = origin.X;
  FState.Mapping.WinOrgY = origin.Y;
}

void TPlayer::EmfSetViewportExtEx(const TBytes& r) {
  TEmrPoint extent = r.Read<TEmrPoint>();
  if (extent.X && extent.Y) {
    FState.Mapping.VpExtX = extent.X;
    FState.Mapping.VpExtY = extent.Y;
  }
  RealizeAll();
}

void TPlayer::EmfSetViewportOrgEx(const TBytes& r) {
  TEmrPoint origin = r.Read<TEmrPoint>();
  FState.Mapping.VpOrgX = origin.X;
  FState.Mapping.VpOrgY = origin.Y;
}

void TPlayer::EmfSetMapMode(const TBytes& r) {
  FState.Mapping.MapMode = static_cast<int>(r.Read<TEmrValue>().Value);
  RealizeAll();
}

void TPlayer::EmfSetBkMode(const TBytes& r) { FState.BkMode = static_cast<int>(r.Read<TEmrValue>().Value); }

void TPlayer::EmfSetPolyFillMode(const TBytes& r) { SetFillMode(r.Read<TEmrValue>().Value); }

void TPlayer::EmfSetStretchBltMode(const TBytes& r) {
  SetStretchBltMode(FDc, static_cast<int>(r.Read<TEmrValue>().Value));
}

void TPlayer::EmfSetTextAlign(const TBytes& r) { FState.TextAlign = static_cast<int>(r.Read<TEmrValue>().Value); }

void TPlayer::EmfSetTextColor(const TBytes& r) {
  FState.TextColor = r.Read<TEmrValue>().Value & 0xFFFFFF;
  SetTextColor(FDc, FState.TextColor);
}

void TPlayer::EmfSetBkColor(const TBytes& r) {
  FState.BkColor = r.Read<TEmrValue>().Value & 0xFFFFFF;
  SetBkColor(FDc, FState.BkColor);
}

void TPlayer::EmfMoveToEx(const TBytes& r) {
  TEmrPoint to = r.Read<TEmrPoint>();
  MoveTo(to.X, to.Y);
}

void TPlayer::EmfLineTo(const TBytes& r) {
  TEmrPoint to = r.Read<TEmrPoint>();
  LineTo(to.X, to.Y);
}

void TPlayer::EmfSaveDC(const TBytes&) { SaveDC(); }

void TPlayer::EmfRestoreDC(const TBytes& r) { RestoreDC(static_cast<int32_t>(r.Read<TEmrValue>().Value)); }

void TPlayer::EmfSetWorldTransform(const TBytes& r) {
  FState.Mapping.World = World(r.Read<TEmrSetWorldTransform>().Transform);
  RealizeAll();
}

void TPlayer::EmfModifyWorldTransform(const TBytes& r) {
  TEmrModifyWorldTransform modify = r.Read<TEmrModifyWorldTransform>();
  TWorld given = World(modify.Transform), &world = FState.Mapping.World;
  switch (modify.Mode) {
    case WorldIdentity:
      world = TWorld{};
      break;
    case WorldLeftMultiply:
      world = Multiply(given, world);
      break;
    case WorldRightMultiply:
      world = Multiply(world, given);
      break;
    case WorldSet:
      world = given;
      break;
    default:
      break;
  }
  RealizeAll();
}

void TPlayer::EmfSelectObject(const TBytes& r) {
  uint32_t index = r.Read<TEmrValue>().Value;
  if (index & StockObjectBit) return SelectStock(index & ~StockObjectBit);
  if (index < FObjects.size()) Select(FObjects[index]);
}

void TPlayer::EmfCreatePen(const TBytes& r) {
  TEmrCreatePen pen = r.Read<TEmrCreatePen>();
  if (TLogicalObject* slot = Slot(pen.Index)) *slot = Pen(pen.Style, pen.WidthX, pen.Color, false);
}

// Geometric pens have logical widths.
void TPlayer::EmfExtCreatePen(const TBytes& r) {
  TEmrExtCreatePen pen = r.Read<TEmrExtCreatePen>();
  if (TLogicalObject* slot = Slot(pen.Index))
    *slot = Pen(pen.PenStyle, pen.Width, pen.Color, (pen.PenStyle & PenGeometric) == 0);
}

void TPlayer::EmfCreateBrushIndirect(const TBytes& r) {
  TEmrCreateBrushIndirect brush = r.Read<TEmrCreateBrushIndirect>();
  if (TLogicalObject* slot = Slot(brush.Index)) *slot = Brush(brush.Style, brush.Color);
}

void TPlayer::EmfCreatePatternBrush(const TBytes& r) {
  if (TLogicalObject* slot = Slot(r.Read<TEmrValue>().Value)) *slot = Brush(BrushDibPattern, 0);
}

void TPlayer::EmfExtCreateFontIndirectW(const TBytes& r) {
  TEmrExtCreateFontIndirectW font = r.Read<TEmrExtCreateFontIndirectW>();
  if (TLogicalObject* slot = Slot(font.Index)) *slot = Font(font.Height, font.Weight, font.Italic() != 0);
}

void TPlayer::EmfCreatePalette(const TBytes& r) {
  if (TLogicalObject* slot = Slot(r.Read<TEmrValue>().Value)) *slot = TLogicalObject{TObjectKind::Other};
}

void TPlayer::EmfDeleteObject(const TBytes& r) {
  uint32_t index = r.Read<TEmrValue>().Value;
  if (index < FObjects.size()) FObjects[index] = TLogicalObject{};
}

void TPlayer::EmfEllipse(const TBytes& r) {
  TRectL box = r.Read<TEmrBox>().Box;
  Ellipse(box.Left, box.Top, box.Right, box.Bottom);
}

void TPlayer::EmfRectangle(const TBytes& r) {
  TRectL box = r.Read<TEmrBox>().Box;
  Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TPlayer::EmfBeginPath(const TBytes&) {
  FInPath = true;
  FPath.clear();
  FPathClosed.clear();
}

void TPlayer::EmfEndPath(const TBytes&) { FInPath = false; }

void TPlayer::EmfCloseFigure(const TBytes&) {
  if (!FPathClosed.empty()) FPathClosed.back() = true;
}

void TPlayer::EmfFillPath(const TBytes&) { UsePath(false, true); }

void TPlayer::EmfStrokeAndFillPath(const TBytes&) { UsePath(true, true); }

void TPlayer::EmfStrokePath(const TBytes&) { UsePath(true, false); }

// Clipping to the path is not done here: the path is dropped as on abort.
void TPlayer::EmfAbortPath(const TBytes&) {
  FInPath = false;
  FPath.clear();
  FPathClosed.clear();
}

// A blit without a bitmap paints with its raster operation alone.
void TPlayer::Blt(const TBytes& r, const TEmrBitBlt& blt, int32_t srcWidth, int32_t srcHeight) {
  if (blt.BmiSize == 0) return PatBlt(blt.XDest, blt.YDest, blt.CxDest, blt.CyDest, blt.Rop);
  Dib(r, blt.BmiOffset, blt.BmiSize, blt.BitsOffset, blt.BitsSize,
      {blt.XDest, blt.YDest, blt.CxDest, blt.CyDest, blt.XSrc, blt.YSrc, srcWidth, srcHeight, blt.SourceUsage,
       blt.Rop});
}

void TPlayer::EmfBitBlt(const TBytes& r) {
  TEmrBitBlt blt = r.Read<TEmrBitBlt>();
  Blt(r, blt, blt.CxDest, blt.CyDest);
}

void TPlayer::EmfStretchBlt(const TBytes& r) {
  TEmrStretchBlt blt = r.Read<TEmrStretchBlt>();
  Blt(r, blt.Blt, blt.CxSrc, blt.CySrc);
}

void TPlayer::EmfStretchDIBits(const TBytes& r) {
  TEmrStretchDIBits dib = r.Read<TEmrStretchDIBits>();
  Dib(r, dib.BmiOffset, dib.BmiSize, dib.BitsOffset, dib.BitsSize,
      {dib.XDest, dib.YDest, dib.CxDest, dib.CyDest, dib.XSrc, dib.YSrc, dib.CxSrc, dib.CySrc, dib.Usage, dib.Rop});
}

template <bool Wide>
void TPlayer::EmfExtTextOut(const TBytes& r) {
  TEmrExtTextOut text = r.Read<TEmrExtTextOut>();
  Text(text.X, text.Y, EmfString(r, text.StringOffset, text.Chars, Wide));
}

const TPlayer::THandler<TEmr> TPlayer::EmfHandlers[] = {
    {TEmr::PolyBezier, &TPlayer::EmfPolyBezier<false>},
    {TEmr::PolyBezier16, &TPlayer::EmfPolyBezier<true>},
    {TEmr::PolyBezierTo, &TPlayer::EmfPolyBezierTo<false>},
    {TEmr::PolyBezierTo16, &TPlayer::EmfPolyBezierTo<true>},
    {TEmr::Polygon, &TPlayer::EmfPolygon<false>},
    {TEmr::Polygon16, &TPlayer::EmfPolygon<true>},
    {TEmr::Polyline, &TPlayer::EmfPolyline<false>},
    {TEmr::Polyline16, &TPlayer::EmfPolyline<true>},
    {TEmr::PolylineTo, &TPlayer::EmfPolylineTo<false>},
    {TEmr::PolylineTo16, &TPlayer::EmfPolylineTo<true>},
    {TEmr::PolyPolyline, &TPlayer::EmfPolyPoly<false, false>},
    {TEmr::PolyPolyline16, &TPlayer::EmfPolyPoly<true, false>},
    {TEmr::PolyPolygon, &TPlayer::EmfPolyPoly<false, true>},
    {TEmr::PolyPolygon16, &TPlayer::EmfPolyPoly<true, true>},
    {TEmr::SetWindowExtEx, &TPlayer::EmfSetWindowExtEx},
    {TEmr::SetWindowOrgEx, &TPlayer::EmfSetWindowOrgEx},
    {TEmr::SetViewportExtEx, &TPlayer::EmfSetViewportExtEx},
    {TEmr::SetViewportOrgEx, &TPlayer::EmfSetViewportOrgEx},
    {TEmr::SetMapMode, &TPlayer::EmfSetMapMode},
    {TEmr::SetBkMode, &TPlayer::EmfSetBkMode},
    {TEmr::SetPolyFillMode, &TPlayer::EmfSetPolyFillMode},
    {TEmr::SetStretchBltMode, &TPlayer::EmfSetStretchBltMode},
    {TEmr::SetTextAlign, &TPlayer::EmfSetTextAlign},
    {TEmr::SetTextColor, &TPlayer::EmfSetTextColor},
    {TEmr::SetBkColor, &TPlayer::EmfSetBkColor},
    {TEmr::MoveToEx, &TPlayer::EmfMoveToEx},
    {TEmr::LineTo, &TPlayer::EmfLineTo},
    {TEmr::SaveDC, &TPlayer::EmfSaveDC},
    {TEmr::RestoreDC, &TPlayer::EmfRestoreDC},
    {TEmr::SetWorldTransform, &TPlayer::EmfSetWorldTransform},
    {TEmr::ModifyWorldTransform, &TPlayer::EmfModifyWorldTransform},
    {TEmr::SelectObject, &TPlayer::EmfSelectObject},
    {TEmr::CreatePen, &TPlayer::EmfCreatePen},
    {TEmr::ExtCreatePen, &TPlayer::EmfExtCreatePen},
    {TEmr::CreateBrushIndirect, &TPlayer::EmfCreateBrushIndirect},
    {TEmr::CreateMonoBrush, &TPlayer::EmfCreatePatternBrush},
    {TEmr::CreateDIBPatternBrushPt, &TPlayer::EmfCreatePatternBrush},
    {TEmr::ExtCreateFontIndirectW, &TPlayer::EmfExtCreateFontIndirectW},
    {TEmr::CreatePalette, &TPlayer::EmfCreatePalette},
    {TEmr::DeleteObject, &TPlayer::EmfDeleteObject},
    {TEmr::Ellipse, &TPlayer::EmfEllipse},
    {TEmr::Rectangle, &TPlayer::EmfRectangle},
    {TEmr::RoundRect, &TPlayer::EmfRectangle},
    {TEmr::BeginPath, &TPlayer::EmfBeginPath},
    {TEmr::EndPath, &TPlayer::EmfEndPath},
    {TEmr::CloseFigure, &TPlayer::EmfCloseFigure},
    {TEmr::FillPath, &TPlayer::EmfFillPath},
    {TEmr::StrokeAndFillPath, &TPlayer::EmfStrokeAndFillPath},
    {TEmr::StrokePath, &TPlayer::EmfStrokePath},
    {TEmr::SelectClipPath, &TPlayer::EmfAbortPath},
    {TEmr::AbortPath, &TPlayer::EmfAbortPath},
    {TEmr::BitBlt, &TPlayer::EmfBitBlt},
    {TEmr::StretchBlt, &TPlayer::EmfStretchBlt},
    {TEmr::StretchDIBits, &TPlayer::EmfStretchDIBits},
    {TEmr::ExtTextOutA, &TPlayer::EmfExtTextOut<false>},
    {TEmr::ExtTextOutW, &TPlayer::EmfExtTextOut<true>},
};

void TPlayer::PlayEmf(const TBytes& data) {
  for (size_t at = 0; data.Has(at, sizeof(TEmrHeader)) && !FSpent;) {
    TEmrHeader header = data.Read<TEmrHeader>(at);
    if (header.Size < sizeof(TEmrHeader) || header.Size % 4 != 0 || !data.Has(at, header.Size) ||
        TEmr(header.Type) == TEmr::Eof)
      return;
    if (TEmr(header.Type) != TEmr::Header) Play(EmfHandlers, TEmr(header.Type), data.Block(at, header.Size));
    at += header.Size;
  }
}

}  // namespace

namespace {

// The frame is the reference device's pixels that the picture covers; its
// size is that of the picture frame, or of the bounds without one.
TInfo InspectEmf(const TBytes& data) {
  TEmrFileHeader header = data.Read<TEmrFileHeader>();
  if (header.Header.Size < sizeof(TEmrFileHeader) || !data.Has(0, header.Header.Size)) Invalid();
  TInfo info;
  info.Kind = TKind::Emf;
  const TRectL& b = header.Bounds;
  const TRectL& f = header.Frame;
  double deviceX = header.DevicePixelsX, deviceY = header.DevicePixelsY;
  double mmX = header.DeviceMmX, mmY = header.DeviceMmY;
  if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0 && f.Right > f.Left && f.Bottom > f.Top) {
    double sx = deviceX / (mmX * 100), sy = deviceY / (mmY * 100);
    info.Frame = {f.Left * sx, f.Top * sy, f.Right * sx, f.Bottom * sy};
    SetSize(info, (double(f.Right) - f.Left) * PixelsPerInch / 2540, (double(f.Bottom) - f.Top) * PixelsPerInch / 2540);
  } else {
    info.Frame = {double(b.Left), double(b.Top), double(b.Right) + 1, double(b.Bottom) + 1};
    SetSize(info, info.Frame.Right - info.Frame.Left, info.Frame.Bottom - info.Frame.Top);
  }
  return info;
}

TInfo InspectPlaceableWmf(const TBytes& data) {
  if (!IsWmfHeader(data, sizeof(TWmfPlaceableHeader))) Invalid();
  TWmfPlaceableHeader header = data.Read<TWmfPlaceableHeader>();
  TInfo info;
  info.Kind = TKind::PlaceableWmf;
  info.FirstRecord = sizeof(TWmfPlaceableHeader) + sizeof(TWmfFileHeader);
  double left = header.Left, top = header.Top, right = header.Right, bottom = header.Bottom;
  double inch = header.UnitsPerInch ? header.UnitsPerInch : 1440;
  if (right == left || bottom == top) Invalid();
  info.Frame = {left, top, right, bottom};
  SetSize(info, (right - left) * PixelsPerInch / inch, (bottom - top) * PixelsPerInch / inch);
  return info;
}

TInfo InspectPlainWmf(const TBytes& data) {
  TInfo info;
  info.Kind = TKind::Wmf;
  info.FirstRecord = sizeof(TWmfFileHeader);
  info.Frame = WindowOfPlainWmf(data);
  if (info.Frame.Right == info.Frame.Left || info.Frame.Bottom == info.Frame.Top) Invalid();
  SetSize(info, info.Frame.Right - info.Frame.Left, info.Frame.Bottom - info.Frame.Top);
  return info;
}

}  // namespace

TInfo Inspect(const std::vector<uint8_t>& bytes) {
  TBytes data(bytes.data(), bytes.size());
  if (data.Has(0, sizeof(TEmrFileHeader))) {
    TEmrFileHeader header = data.Read<TEmrFileHeader>();
    if (TEmr(header.Header.Type) == TEmr::Header && header.Signature == EmfSignature) return InspectEmf(data);
  }
  if (data.Has(0, sizeof(TWmfPlaceableHeader)) && data.Read<TWmfPlaceableHeader>().Key.Value() == PlaceableKey)
    return InspectPlaceableWmf(data);
  if (IsWmfHeader(data, 0)) return InspectPlainWmf(data);
  Invalid();
}

void Play(const std::vector<uint8_t>& bytes, const TInfo& info, HDC dc, const RECT& rect) {
  TBytes data(bytes.data(), bytes.size());
  TPlayer player(dc, rect, info);
  if (info.Kind == TKind::Emf)
    player.PlayEmf(data);
  else
    player.PlayWmf(data, info.FirstRecord);
}

}  // namespace MetafilePlayer
