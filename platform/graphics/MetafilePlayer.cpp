#include "platform/graphics/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Metafile.h"

namespace MetafilePlayer {
namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(RtlText::SInvalidMetafile); }

// Little-endian reads inside one block; reads past its end give 0.
class TBytes {
 public:
  TBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Size() const { return FSize; }
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= FSize && bytes <= FSize - offset; }
  uint8_t U8(size_t o) const { return Has(o, 1) ? FData[o] : 0; }
  uint16_t U16(size_t o) const { return Has(o, 2) ? static_cast<uint16_t>(FData[o] | (FData[o + 1] << 8)) : 0; }
  int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
  uint32_t U32(size_t o) const {
    return Has(o, 4) ? FData[o] | (FData[o + 1] << 8) | (FData[o + 2] << 16) | (uint32_t(FData[o + 3]) << 24) : 0;
  }
  int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
  double F32(size_t o) const {
    uint32_t bits = U32(o);
    float value;
    std::memcpy(&value, &bits, 4);
    return std::isfinite(value) ? value : 0.0;
  }
  const uint8_t* At(size_t o) const { return FData + o; }
  TBytes Block(size_t offset, size_t size) const { return TBytes(FData + offset, size); }

 private:
  const uint8_t* FData;
  size_t FSize;
};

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
  width = std::fabs(width), height = std::fabs(height);
  double largest = std::max(width, height);
  if (largest > MaxSide) width *= MaxSide / largest, height *= MaxSide / largest;
  info.Width = static_cast<int>(std::lround(width));
  info.Height = static_cast<int>(std::lround(height));
}

bool IsWmfHeader(const TBytes& data, size_t at) {
  uint16_t type = data.U16(at), version = data.U16(at + 4);
  return data.Has(at, 18) && (type == 1 || type == 2) && data.U16(at + 2) == 9 &&
         (version == 0x0100 || version == 0x0300);
}

// A WMF without the placeable header says its size only through its window.
TFrame WindowOfPlainWmf(const TBytes& data) {
  TFrame frame{0, 0, 256, 256};
  bool haveOrigin = false, haveExtent = false;
  for (size_t at = 18; data.Has(at, 6) && !(haveOrigin && haveExtent);) {
    uint64_t size = uint64_t(data.U32(at)) * 2;
    uint16_t function = data.U16(at + 4);
    if (size < 6 || !data.Has(at, size) || function == 0) break;
    if (function == 0x020B && !haveOrigin) {
      double width = frame.Right - frame.Left, height = frame.Bottom - frame.Top;
      frame.Left = data.I16(at + 8), frame.Top = data.I16(at + 6);
      frame.Right = frame.Left + width, frame.Bottom = frame.Top + height;
      haveOrigin = true;
    } else if (function == 0x020C && !haveExtent) {
      frame.Right = frame.Left + data.I16(at + 8), frame.Bottom = frame.Top + data.I16(at + 6);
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
  return {TObjectKind::Pen, style & 0x0F, width, cosmetic || width == 0, color & 0xFFFFFF};
}
TLogicalObject Brush(int style, COLORREF color) {
  // Hatched and pattern brushes paint in one colour here.
  if (style == 3 || style == 5 || style == 6) color = RGB(128, 128, 128);
  return {TObjectKind::Brush, style == 1 ? 1 : 0, 0, false, color & 0xFFFFFF};
}
TLogicalObject Font(double height, int weight, bool italic) {
  TLogicalObject font{TObjectKind::Font};
  font.Height = height, font.Weight = weight, font.Italic = italic;
  return font;
}

struct TMapping {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;  // world transform
  int MapMode = 1;
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
};

struct TState {
  TMapping Mapping;
  TLogicalObject Pen = MetafilePlayer::Pen(0, 0, RGB(0, 0, 0), true);
  TLogicalObject Brush = MetafilePlayer::Brush(0, RGB(255, 255, 255));
  TLogicalObject Font = MetafilePlayer::Font(0, FW_NORMAL, false);
  double X = 0, Y = 0;  // current position, logical
  int TextAlign = 0;
  int BkMode = 2;  // opaque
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
  bool Rotated() const { return FState.Mapping.M12 != 0 || FState.Mapping.M21 != 0; }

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

  // Drawing.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Shape(const TFigure& points, bool closed, bool fill);
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  void PolyPolygon(const std::vector<TFigure>& figures, bool fill);
  void Bezier(const std::vector<POINT>& points, bool fromCurrent);
  void Text(double x, double y, const std::string& text);
  void Dib(const TBytes& record, size_t bmiOffset, uint64_t bmiSize, size_t bitsOffset, uint64_t bitsSize, double x,
           double y, double width, double height, int xSrc, int ySrc, int srcWidth, int srcHeight, UINT usage,
           DWORD rop);
  void Dib(const TBytes& record, size_t dibOffset, double x, double y, double width, double height, int xSrc, int ySrc,
           int srcWidth, int srcHeight, UINT usage, DWORD rop);
  void PatBlt(double x, double y, double width, double height, DWORD rop);

  // Paths (EMF): the figures collect in device coordinates.
  void AddFigure(const TFigure& figure, bool closed);
  void UsePath(bool stroke, bool fill);

  void WmfRecord(const TBytes& r, uint16_t function);
  void EmfRecord(const TBytes& r, uint32_t type);
  std::vector<POINT> Points(const TBytes& r, size_t offset, uint64_t count, bool sixteen) const;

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
    FState.Mapping.WinOrgX = info.Frame.Left, FState.Mapping.WinOrgY = info.Frame.Top;
    FState.Mapping.WinExtX = frameWidth ? frameWidth : 1, FState.Mapping.WinExtY = frameHeight ? frameHeight : 1;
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
  double wx = x * m.M11 + y * m.M21 + m.Dx, wy = x * m.M12 + y * m.M22 + m.Dy;
  double px = wx - m.WinOrgX, py = wy - m.WinOrgY;
  switch (m.MapMode) {
    case 7:    // isotropic: one scale for both axes
    case 8: {  // anisotropic
      double sx = m.VpExtX / m.WinExtX, sy = m.VpExtY / m.WinExtY;
      if (m.MapMode == 7) {
        double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx), sy = std::copysign(s, sy);
      }
      px *= sx, py *= sy;
      break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {  // metric and English units, y upwards
      static constexpr double MmPerUnit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
      px *= FPixelsPerMmX * MmPerUnit[m.MapMode];
      py *= -FPixelsPerMmY * MmPerUnit[m.MapMode];
      break;
    }
    default:
      break;
  }
  px += m.VpOrgX, py += m.VpOrgY;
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
    left = std::min<int64_t>(left, points[i].x), right = std::max<int64_t>(right, points[i].x);
    top = std::min<int64_t>(top, points[i].y), bottom = std::max<int64_t>(bottom, points[i].y);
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
  FBrush.Replace(brush.Style == 1 ? GetStockObject(NULL_BRUSH) : HGDIOBJ(CreateSolidBrush(brush.Color)));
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
    case 0:
      return Select(Brush(0, RGB(255, 255, 255)));
    case 1:
      return Select(Brush(0, RGB(192, 192, 192)));
    case 2:
      return Select(Brush(0, RGB(128, 128, 128)));
    case 3:
      return Select(Brush(0, RGB(64, 64, 64)));
    case 4:
      return Select(Brush(0, RGB(0, 0, 0)));
    case 5:
      return Select(Brush(1, 0));
    case 6:
      return Select(Pen(0, 0, RGB(255, 255, 255), true));
    case 7:
      return Select(Pen(0, 0, RGB(0, 0, 0), true));
    case 8:
      return Select(Pen(PS_NULL, 0, 0, true));
    default:
      if (index >= 10 && index <= 17) Select(Font(0, FW_NORMAL, false));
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
  FState.X = x, FState.Y = y;
  if (FInPath) AddFigure({Device(x, y)}, false);
}

void TPlayer::LineTo(double x, double y) {
  POINT from = Device(FState.X, FState.Y), to = Device(x, y);
  FState.X = x, FState.Y = y;
  if (FInPath) {
    if (FPath.empty()) FPath.push_back({from}), FPathClosed.push_back(false);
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
  if ((align & 6) == 6)
    at.x -= extent.cx / 2;
  else if (align & 2)
    at.x -= extent.cx;
  if ((align & 24) == 24)
    at.y -= extent.cy * 10 / 12;  // the built-in face's baseline
  else if (align & 8)
    at.y -= extent.cy;
  if (!Charge(at.x, at.y, int64_t(at.x) + extent.cx, int64_t(at.y) + extent.cy)) return;
  if (FState.BkMode == 2) {
    RECT box{at.x, at.y, static_cast<LONG>(std::min<int64_t>(int64_t(at.x) + extent.cx, INT32_MAX)), at.y + extent.cy};
    HBRUSH background = CreateSolidBrush(FState.BkColor);
    FillRect(FDc, &box, background);
    DeleteObject(background);
  }
  TextOutA(FDc, at.x, at.y, text.data(), static_cast<int>(text.size()));
}

void TPlayer::Dib(const TBytes& record, size_t bmiOffset, uint64_t bmiSize, size_t bitsOffset, uint64_t bitsSize,
                  double x, double y, double width, double height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  UINT usage, DWORD rop) {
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
  POINT a = Device(x, y), b = Device(x + width, y + height);
  if (!Charge(a.x, a.y, b.x, b.y)) return;
  StretchDIBits(FDc, a.x, a.y, b.x - a.x, b.y - a.y, xSrc, ySrc, srcWidth, srcHeight, record.At(bitsOffset), &info,
                usage, rop);
}

// A packed DIB (header, colour table, bits) as WMF records hold it.
void TPlayer::Dib(const TBytes& record, size_t dibOffset, double x, double y, double width, double height, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, UINT usage, DWORD rop) {
  uint32_t headerSize = record.U32(dibOffset);
  if (headerSize < 40 || !record.Has(dibOffset, headerSize)) return;
  int bitCount = record.U16(dibOffset + 14);
  uint32_t compression = record.U32(dibOffset + 16), used = record.U32(dibOffset + 32);
  uint64_t entries = bitCount <= 8 ? (used ? std::min<uint32_t>(used, 256) : (1u << bitCount)) : 0;
  uint64_t table = compression == BI_BITFIELDS && headerSize == 40 ? 12 : entries * (usage == DIB_PAL_COLORS ? 2 : 4);
  uint64_t bmiSize = headerSize + table;
  if (!record.Has(dibOffset, bmiSize)) return;
  Dib(record, dibOffset, bmiSize, dibOffset + bmiSize, record.Size() - dibOffset - bmiSize, x, y, width, height, xSrc,
      ySrc, srcWidth, srcHeight, usage, rop);
}

void TPlayer::PatBlt(double x, double y, double width, double height, DWORD rop) {
  POINT a = Device(x, y), b = Device(x + width, y + height);
  RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!Charge(box.left, box.top, box.right, box.bottom)) return;
  if (rop == WHITENESS || rop == BLACKNESS) {
    HBRUSH solid = CreateSolidBrush(rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
    FillRect(FDc, &box, solid);
    DeleteObject(solid);
  } else if (rop == PATCOPY && FState.Brush.Style != 1) {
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

// ---- WMF records: parameters start after the 6-byte record header and are
// stored in the reverse order of the call's arguments.

std::string WmfString(const TBytes& r, size_t offset, size_t length) {
  std::string text;
  for (size_t i = 0; i < length && r.Has(offset + i, 1); ++i) text += static_cast<char>(r.U8(offset + i));
  return text;
}

void TPlayer::WmfRecord(const TBytes& r, uint16_t function) {
  constexpr size_t p = 6;
  TMapping& m = FState.Mapping;
  switch (function) {
    case 0x020B:
      m.WinOrgX = r.I16(p + 2), m.WinOrgY = r.I16(p);
      return;     // SETWINDOWORG
    case 0x020C:  // SETWINDOWEXT
      if (r.I16(p + 2) != 0 && r.I16(p) != 0) m.WinExtX = r.I16(p + 2), m.WinExtY = r.I16(p);
      return RealizeAll();
    case 0x0201:
      FState.BkColor = r.U32(p) & 0xFFFFFF, SetBkColor(FDc, FState.BkColor);
      return;
    case 0x0209:
      FState.TextColor = r.U32(p) & 0xFFFFFF, SetTextColor(FDc, FState.TextColor);
      return;
    case 0x0102:
      FState.BkMode = r.U16(p);
      return;
    case 0x0106:
      FState.FillMode = r.U16(p) == WINDING ? WINDING : ALTERNATE, SetPolyFillMode(FDc, FState.FillMode);
      return;
    case 0x012E:
      FState.TextAlign = r.U16(p);
      return;
    case 0x0214:
      return MoveTo(r.I16(p + 2), r.I16(p));
    case 0x0213:
      return LineTo(r.I16(p + 2), r.I16(p));
    case 0x041B:
      return Rectangle(r.I16(p + 6), r.I16(p + 4), r.I16(p + 2), r.I16(p));
    case 0x061C:
      return Rectangle(r.I16(p + 10), r.I16(p + 8), r.I16(p + 6), r.I16(p + 4));  // ROUNDRECT
    case 0x0418:
      return Ellipse(r.I16(p + 6), r.I16(p + 4), r.I16(p + 2), r.I16(p));
    case 0x0324:
      return Shape(Points(r, p + 2, r.U16(p), true), true, true);  // POLYGON
    case 0x0325:
      return Shape(Points(r, p + 2, r.U16(p), true), false, false);  // POLYLINE
    case 0x0538: {                                                   // POLYPOLYGON
      uint16_t polygons = r.U16(p);
      size_t at = p + 2 + 2 * size_t(polygons);
      std::vector<TFigure> figures;
      for (uint16_t i = 0; i < polygons && r.Has(at, 0); ++i) {
        uint16_t count = r.U16(p + 2 + 2 * i);
        figures.push_back(Points(r, at, count, true));
        at += 4 * size_t(count);
      }
      return PolyPolygon(figures, true);
    }
    case 0x061D:
      return PatBlt(r.I16(p + 10), r.I16(p + 8), r.I16(p + 6), r.I16(p + 4), r.U32(p));
    case 0x0521: {  // TEXTOUT
      uint16_t length = r.U16(p);
      size_t after = p + 2 + ((length + 1) & ~1u);
      return Text(r.I16(after + 2), r.I16(after), WmfString(r, p + 2, length));
    }
    case 0x0A32: {  // EXTTEXTOUT
      uint16_t length = r.U16(p + 4), options = r.U16(p + 6);
      size_t text = p + 8 + ((options & 0x0006) ? 8 : 0);
      return Text(r.I16(p + 2), r.I16(p), WmfString(r, text, length));
    }
    case 0x02FA:  // CREATEPENINDIRECT
      return CreateWmfObject(Pen(r.U16(p), r.I16(p + 2), r.U32(p + 6), false));
    case 0x02FC:
      return CreateWmfObject(Brush(r.U16(p), r.U32(p + 2)));  // CREATEBRUSHINDIRECT
    case 0x02FB:
      return CreateWmfObject(Font(r.I16(p), r.I16(p + 8), r.U8(p + 10) != 0));
    case 0x00F7:
    case 0x01F9:
    case 0x0142:
    case 0x06FF:  // palette, pattern brushes, region
      return CreateWmfObject(function == 0x0142 || function == 0x01F9 ? Brush(5, 0)
                                                                      : TLogicalObject{TObjectKind::Other});
    case 0x012D:  // SELECTOBJECT
      if (r.U16(p) < FObjects.size()) Select(FObjects[r.U16(p)]);
      return;
    case 0x01F0:  // DELETEOBJECT
      if (r.U16(p) < FObjects.size()) FObjects[r.U16(p)] = TLogicalObject{};
      return;
    case 0x001E:
      return SaveDC();
    case 0x0127:
      return RestoreDC(r.I16(p));
    case 0x0F43:  // STRETCHDIB
      return Dib(r, p + 22, r.I16(p + 20), r.I16(p + 18), r.I16(p + 16), r.I16(p + 14), r.I16(p + 12), r.I16(p + 10),
                 r.I16(p + 8), r.I16(p + 6), r.U16(p + 4), r.U32(p));
    case 0x0B41:  // DIBSTRETCHBLT
      return Dib(r, p + 20, r.I16(p + 18), r.I16(p + 16), r.I16(p + 14), r.I16(p + 12), r.I16(p + 10), r.I16(p + 8),
                 r.I16(p + 6), r.I16(p + 4), DIB_RGB_COLORS, r.U32(p));
    case 0x0940:  // DIBBITBLT
      return Dib(r, p + 16, r.I16(p + 14), r.I16(p + 12), r.I16(p + 10), r.I16(p + 8), r.I16(p + 6), r.I16(p + 4),
                 r.I16(p + 10), r.I16(p + 8), DIB_RGB_COLORS, r.U32(p));
    default:
      return;  // not drawn here
  }
}

void TPlayer::PlayWmf(const TBytes& data, size_t first) {
  for (size_t at = first; data.Has(at, 6) && !FSpent;) {
    uint64_t size = uint64_t(data.U32(at)) * 2;
    uint16_t function = data.U16(at + 4);
    if (size < 6 || !data.Has(at, size) || function == 0) return;
    WmfRecord(data.Block(at, static_cast<size_t>(size)), function);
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

void TPlayer::EmfRecord(const TBytes& r, uint32_t type) {
  TMapping& m = FState.Mapping;
  switch (type) {
    case 2:
    case 85:
      return Bezier(Points(r, 28, r.U32(24), type == 85), false);  // POLYBEZIER
    case 5:
    case 88: {  // POLYBEZIERTO
      std::vector<POINT> points = Points(r, 28, r.U32(24), type == 88);
      Bezier(points, true);
      if (uint32_t n = r.U32(24); !points.empty()) {
        size_t last = 28 + (n - 1) * (type == 88 ? 4 : 8);
        FState.X = type == 88 ? r.I16(last) : r.I32(last), FState.Y = type == 88 ? r.I16(last + 2) : r.I32(last + 4);
      }
      return;
    }
    case 3:
    case 86:
      return Shape(Points(r, 28, r.U32(24), type == 86), true, true);  // POLYGON
    case 4:
    case 87:
      return Shape(Points(r, 28, r.U32(24), type == 87), false, false);  // POLYLINE
    case 6:
    case 89: {  // POLYLINETO
      bool sixteen = type == 89;
      uint32_t count = r.U32(24);
      if (!r.Has(28, uint64_t(count) * (sixteen ? 4 : 8))) return;
      for (uint32_t i = 0; i < count; ++i) {
        size_t at = 28 + size_t(i) * (sixteen ? 4 : 8);
        if (sixteen)
          LineTo(r.I16(at), r.I16(at + 2));
        else
          LineTo(r.I32(at), r.I32(at + 4));
      }
      return;
    }
    case 7:
    case 8:
    case 90:
    case 91: {  // POLYPOLYLINE, POLYPOLYGON
      bool sixteen = type >= 90;
      uint32_t polygons = r.U32(24);
      if (!r.Has(32, uint64_t(polygons) * 4)) return;
      size_t at = 32 + 4 * size_t(polygons);
      std::vector<TFigure> figures;
      for (uint32_t i = 0; i < polygons; ++i) {
        uint32_t count = r.U32(32 + 4 * size_t(i));
        if (!r.Has(at, uint64_t(count) * (sixteen ? 4 : 8))) return;
        figures.push_back(Points(r, at, count, sixteen));
        at += size_t(count) * (sixteen ? 4 : 8);
      }
      return PolyPolygon(figures, type == 8 || type == 91);
    }
    case 9:
      if (r.I32(8) && r.I32(12)) m.WinExtX = r.I32(8), m.WinExtY = r.I32(12);
      return RealizeAll();
    case 10:
      m.WinOrgX = r.I32(8), m.WinOrgY = r.I32(12);
      return;
    case 11:
      if (r.I32(8) && r.I32(12)) m.VpExtX = r.I32(8), m.VpExtY = r.I32(12);
      return RealizeAll();
    case 12:
      m.VpOrgX = r.I32(8), m.VpOrgY = r.I32(12);
      return;
    case 17:
      m.MapMode = static_cast<int>(r.U32(8));
      return RealizeAll();
    case 18:
      FState.BkMode = static_cast<int>(r.U32(8));
      return;
    case 19:
      FState.FillMode = r.U32(8) == WINDING ? WINDING : ALTERNATE, SetPolyFillMode(FDc, FState.FillMode);
      return;
    case 21:
      SetStretchBltMode(FDc, static_cast<int>(r.U32(8)));
      return;
    case 22:
      FState.TextAlign = static_cast<int>(r.U32(8));
      return;
    case 24:
      FState.TextColor = r.U32(8) & 0xFFFFFF, SetTextColor(FDc, FState.TextColor);
      return;
    case 25:
      FState.BkColor = r.U32(8) & 0xFFFFFF, SetBkColor(FDc, FState.BkColor);
      return;
    case 27:
      return MoveTo(r.I32(8), r.I32(12));
    case 54:
      return LineTo(r.I32(8), r.I32(12));
    case 33:
      return SaveDC();
    case 34:
      return RestoreDC(r.I32(8));
    case 35:  // SETWORLDTRANSFORM
      m.M11 = r.F32(8), m.M12 = r.F32(12), m.M21 = r.F32(16), m.M22 = r.F32(20), m.Dx = r.F32(24), m.Dy = r.F32(28);
      return RealizeAll();
    case 36: {  // MODIFYWORLDTRANSFORM: identity, left or right multiply, set
      TMapping x;
      x.M11 = r.F32(8), x.M12 = r.F32(12), x.M21 = r.F32(16), x.M22 = r.F32(20), x.Dx = r.F32(24), x.Dy = r.F32(28);
      uint32_t mode = r.U32(32);
      const TMapping& a = mode == 2 ? x : m;
      const TMapping& b = mode == 2 ? m : x;
      TMapping product = m;
      product.M11 = a.M11 * b.M11 + a.M12 * b.M21, product.M12 = a.M11 * b.M12 + a.M12 * b.M22;
      product.M21 = a.M21 * b.M11 + a.M22 * b.M21, product.M22 = a.M21 * b.M12 + a.M22 * b.M22;
      product.Dx = a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, product.Dy = a.Dx * b.M12 + a.Dy * b.M22 + b.Dy;
      if (mode == 1) m.M11 = 1, m.M12 = 0, m.M21 = 0, m.M22 = 1, m.Dx = 0, m.Dy = 0;
      if (mode == 2 || mode == 3) m = product;
      if (mode == 4) m.M11 = x.M11, m.M12 = x.M12, m.M21 = x.M21, m.M22 = x.M22, m.Dx = x.Dx, m.Dy = x.Dy;
      return RealizeAll();
    }
    case 37:  // SELECTOBJECT
      if (r.U32(8) & 0x80000000u) return SelectStock(r.U32(8) & 0x7FFFFFFF);
      if (r.U32(8) < FObjects.size()) Select(FObjects[r.U32(8)]);
      return;
    case 38:  // CREATEPEN
      if (TLogicalObject* slot = Slot(r.U32(8))) *slot = Pen(r.U32(12), r.I32(16), r.U32(24), false);
      return;
    case 95:  // EXTCREATEPEN: geometric pens have logical widths
      if (TLogicalObject* slot = Slot(r.U32(8)))
        *slot = Pen(r.U32(28), r.U32(32), r.U32(40), (r.U32(28) & 0x00010000) == 0);
      return;
    case 39:  // CREATEBRUSHINDIRECT
      if (TLogicalObject* slot = Slot(r.U32(8))) *slot = Brush(r.U32(12), r.U32(16));
      return;
    case 93:
    case 94:  // pattern brushes
      if (TLogicalObject* slot = Slot(r.U32(8))) *slot = Brush(5, 0);
      return;
    case 82:  // EXTCREATEFONTINDIRECTW
      if (TLogicalObject* slot = Slot(r.U32(8))) *slot = Font(r.I32(12), r.I32(28), r.U8(32) != 0);
      return;
    case 49:  // CREATEPALETTE
      if (TLogicalObject* slot = Slot(r.U32(8))) *slot = TLogicalObject{TObjectKind::Other};
      return;
    case 40:  // DELETEOBJECT
      if (r.U32(8) < FObjects.size()) FObjects[r.U32(8)] = TLogicalObject{};
      return;
    case 42:
      return Ellipse(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
    case 43:
    case 44:
      return Rectangle(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
    case 59:
      FInPath = true, FPath.clear(), FPathClosed.clear();
      return;  // BEGINPATH
    case 60:
      FInPath = false;
      return;  // ENDPATH
    case 61:
      if (!FPathClosed.empty()) FPathClosed.back() = true;
      return;  // CLOSEFIGURE
    case 62:
      return UsePath(false, true);
    case 63:
      return UsePath(true, true);
    case 64:
      return UsePath(true, false);
    case 67:
    case 68:
      FInPath = false, FPath.clear(), FPathClosed.clear();
      return;
    case 76:
    case 77: {  // BITBLT, STRETCHBLT
      bool stretch = type == 77;
      int width = r.I32(32), height = r.I32(36);
      if (r.U32(88) == 0) return PatBlt(r.I32(24), r.I32(28), width, height, r.U32(40));
      int srcWidth = stretch ? r.I32(100) : width, srcHeight = stretch ? r.I32(104) : height;
      return Dib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), r.I32(24), r.I32(28), width, height, r.I32(44),
                 r.I32(48), srcWidth, srcHeight, r.U32(80), r.U32(40));
    }
    case 81:  // STRETCHDIBITS
      return Dib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32),
                 r.I32(36), r.I32(40), r.I32(44), r.U32(64), r.U32(68));
    case 83:
    case 84:  // EXTTEXTOUTA, EXTTEXTOUTW
      return Text(r.I32(36), r.I32(40), EmfString(r, r.U32(48), r.U32(44), type == 84));
    default:
      return;  // not drawn here
  }
}

void TPlayer::PlayEmf(const TBytes& data) {
  for (size_t at = 0; data.Has(at, 8) && !FSpent;) {
    uint32_t type = data.U32(at), size = data.U32(at + 4);
    if (size < 8 || size % 4 != 0 || !data.Has(at, size) || type == 14) return;
    if (type != 1) EmfRecord(data.Block(at, size), type);
    at += size;
  }
}

}  // namespace

TInfo Inspect(const std::vector<uint8_t>& bytes) {
  TBytes data(bytes.data(), bytes.size());
  TInfo info;
  if (data.Has(0, 88) && data.U32(0) == 1 && data.U32(40) == EmfSignature) {
    uint32_t headerSize = data.U32(4);
    if (headerSize < 88 || !data.Has(0, headerSize)) Invalid();
    info.Kind = TKind::Emf;
    double bounds[4] = {double(data.I32(8)), double(data.I32(12)), double(data.I32(16)) + 1, double(data.I32(20)) + 1};
    double frame[4] = {double(data.I32(24)), double(data.I32(28)), double(data.I32(32)), double(data.I32(36))};
    double deviceX = data.I32(72), deviceY = data.I32(76), mmX = data.I32(80), mmY = data.I32(84);
    if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0 && frame[2] > frame[0] && frame[3] > frame[1]) {
      double sx = deviceX / (mmX * 100), sy = deviceY / (mmY * 100);
      info.Frame = {frame[0] * sx, frame[1] * sy, frame[2] * sx, frame[3] * sy};
      SetSize(info, (frame[2] - frame[0]) * PixelsPerInch / 2540, (frame[3] - frame[1]) * PixelsPerInch / 2540);
    } else {
      info.Frame = {bounds[0], bounds[1], bounds[2], bounds[3]};
      SetSize(info, bounds[2] - bounds[0], bounds[3] - bounds[1]);
    }
    return info;
  }
  if (data.Has(0, 22) && data.U32(0) == PlaceableKey) {
    if (!IsWmfHeader(data, 22)) Invalid();
    info.Kind = TKind::PlaceableWmf;
    info.FirstRecord = 22 + 18;
    double left = data.I16(6), top = data.I16(8), right = data.I16(10), bottom = data.I16(12);
    double inch = data.U16(14) ? data.U16(14) : 1440;
    if (right == left || bottom == top) Invalid();
    info.Frame = {left, top, right, bottom};
    SetSize(info, (right - left) * PixelsPerInch / inch, (bottom - top) * PixelsPerInch / inch);
    return info;
  }
  if (IsWmfHeader(data, 0)) {
    info.Kind = TKind::Wmf;
    info.FirstRecord = 18;
    info.Frame = WindowOfPlainWmf(data);
    if (info.Frame.Right == info.Frame.Left || info.Frame.Bottom == info.Frame.Top) Invalid();
    SetSize(info, info.Frame.Right - info.Frame.Left, info.Frame.Bottom - info.Frame.Top);
    return info;
  }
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
