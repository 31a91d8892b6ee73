#include "platform/controls/qt/StyleIconsQt.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

enum class TShape {
  None,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Folder,
  NewFolder,
  File,
  ListView,
  DetailView,
  Computer,
  Drive,
  Home,
  Trash
};

TShape ShapeOf(QStyle::StandardPixmap kind) {
  switch (kind) {
    case QStyle::SP_ArrowBack:
    case QStyle::SP_ArrowLeft:
      return TShape::ArrowLeft;
    case QStyle::SP_ArrowForward:
    case QStyle::SP_ArrowRight:
      return TShape::ArrowRight;
    case QStyle::SP_ArrowUp:
    case QStyle::SP_FileDialogToParent:
      return TShape::ArrowUp;
    case QStyle::SP_ArrowDown:
      return TShape::ArrowDown;
    case QStyle::SP_DirIcon:
    case QStyle::SP_DirOpenIcon:
    case QStyle::SP_DirClosedIcon:
    case QStyle::SP_DirLinkIcon:
    case QStyle::SP_DirLinkOpenIcon:
    case QStyle::SP_FileDialogStart:
    case QStyle::SP_FileDialogEnd:
      return TShape::Folder;
    case QStyle::SP_FileDialogNewFolder:
      return TShape::NewFolder;
    case QStyle::SP_FileIcon:
    case QStyle::SP_FileLinkIcon:
    case QStyle::SP_FileDialogContentsView:
    case QStyle::SP_FileDialogInfoView:
      return TShape::File;
    case QStyle::SP_FileDialogListView:
      return TShape::ListView;
    case QStyle::SP_FileDialogDetailedView:
      return TShape::DetailView;
    case QStyle::SP_ComputerIcon:
    case QStyle::SP_DesktopIcon:
      return TShape::Computer;
    case QStyle::SP_DriveHDIcon:
    case QStyle::SP_DriveFDIcon:
    case QStyle::SP_DriveCDIcon:
    case QStyle::SP_DriveDVDIcon:
    case QStyle::SP_DriveNetIcon:
      return TShape::Drive;
    case QStyle::SP_DirHomeIcon:
      return TShape::Home;
    case QStyle::SP_TrashIcon:
      return TShape::Trash;
    default:
      return TShape::None;
  }
}

// Colours of a drawn icon; greyed when the icon is disabled.
struct TInk {
  bool Disabled;
  QColor operator()(int rgb) const {
    QColor color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    if (!Disabled) return color;
    const int grey = 150 + qGray(color.rgb()) / 3;
    return QColor(grey, grey, grey);
  }
};

// A closed outline through the corners, drawn in the line colour and
// filled with the fill colour.
void DrawOutline(QPainter& p, const QPolygonF& corners, const QColor& line, const QColor& fill) {
  QPainterPath outline;
  outline.addPolygon(corners);
  outline.closeSubpath();
  p.setPen(QPen(line, 0.8));
  p.setBrush(fill);
  p.drawPath(outline);
}

void DrawArrow(QPainter& p, const TInk& ink, qreal degrees) {
  p.save();
  p.translate(8, 8);
  p.rotate(degrees);
  p.translate(-8, -8);
  DrawOutline(p, {{1.5, 8}, {7.5, 2}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 10.5}, {7.5, 10.5}, {7.5, 14}}, ink(0x1F4E8C),
              ink(0x4A8AD4));
  p.restore();
}

void DrawFolder(QPainter& p, const TInk& ink) {
  DrawOutline(p, {{1, 3}, {6, 3}, {7.5, 4.5}, {15, 4.5}, {15, 13.5}, {1, 13.5}}, ink(0x9A7420), ink(0xE9BC4F));
  p.setPen(QPen(ink(0xF6DC92), 0.8));
  p.drawLine(QPointF(1.8, 6.2), QPointF(14.2, 6.2));
}

void DrawFile(QPainter& p, const TInk& ink) {
  DrawOutline(p, {{3, 1}, {9.5, 1}, {13, 4.5}, {13, 15}, {3, 15}}, ink(0x707070), ink(0xFFFFFF));
  p.setBrush(ink(0xD8D8D8));
  QPolygonF fold{QPointF(9.5, 1), QPointF(9.5, 4.5), QPointF(13, 4.5)};
  p.drawPolygon(fold);
  p.setPen(QPen(ink(0xA0A0A0), 0.8));
  for (qreal y : {7.0, 9.0, 11.0, 13.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
}

void DrawRows(QPainter& p, const TInk& ink, bool detailed) {
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 4; ++row) {
    const qreal y = 2 + row * 3.5;
    p.setBrush(ink(0x4A8AD4));
    p.drawRect(QRectF(1.5, y, 2.5, 2.5));
    p.setBrush(ink(0x505050));
    if (detailed) {
      p.drawRect(QRectF(5.5, y + 0.7, 4.5, 1.1));
      p.drawRect(QRectF(11.5, y + 0.7, 3, 1.1));
    } else {
      p.drawRect(QRectF(5.5, y + 0.7, 9, 1.1));
    }
  }
}

void DrawComputer(QPainter& p, const TInk& ink) {
  p.setPen(QPen(ink(0x404040), 0.8));
  p.setBrush(ink(0x606060));
  p.drawRoundedRect(QRectF(1, 1.5, 14, 10), 1, 1);
  p.setBrush(ink(0x5C9BE0));
  p.drawRect(QRectF(2.5, 3, 11, 7));
  p.setBrush(ink(0x808080));
  p.drawRect(QRectF(6.5, 11.5, 3, 2));
  p.drawRoundedRect(QRectF(3.5, 13.5, 9, 1.5), 0.5, 0.5);
}

void DrawDrive(QPainter& p, const TInk& ink) {
  p.setPen(QPen(ink(0x505050), 0.8));
  p.setBrush(ink(0xB8B8B8));
  p.drawRoundedRect(QRectF(1, 4.5, 14, 7), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(ink(0x30C030));
  p.drawEllipse(QRectF(11, 7, 2, 2));
}

void DrawHome(QPainter& p, const TInk& ink) {
  p.setPen(QPen(ink(0x7A3A10), 0.8));
  p.setBrush(ink(0xD9683A));
  p.drawPolygon(QPolygonF{QPointF(8, 1.5), QPointF(15, 8), QPointF(1, 8)});
  p.setBrush(ink(0xF2E6D0));
  p.drawRect(QRectF(3, 8, 10, 6.5));
  p.setBrush(ink(0x8A5A30));
  p.drawRect(QRectF(6.5, 10, 3, 4.5));
}

void DrawTrash(QPainter& p, const TInk& ink) {
  p.setPen(QPen(ink(0x505050), 0.8));
  p.setBrush(ink(0xC8C8C8));
  p.drawRect(QRectF(3.5, 4, 9, 11));
  p.drawRect(QRectF(2, 2.5, 12, 1.5));
  for (qreal x : {6.0, 8.0, 10.0}) p.drawLine(QPointF(x, 6), QPointF(x, 13));
}

void DrawShape(QPainter& p, TShape shape, const TInk& ink) {
  switch (shape) {
    case TShape::ArrowLeft:
      return DrawArrow(p, ink, 0);
    case TShape::ArrowRight:
      return DrawArrow(p, ink, 180);
    case TShape::ArrowUp:
      return DrawArrow(p, ink, 90);
    case TShape::ArrowDown:
      return DrawArrow(p, ink, 270);
    case TShape::Folder:
      return DrawFolder(p, ink);
    case TShape::NewFolder:
      DrawFolder(p, ink);
      p.setPen(QPen(ink(0x208020), 2.2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(12, 8), QPointF(12, 14));
      p.drawLine(QPointF(9, 11), QPointF(15, 11));
      return;
    case TShape::File:
      return DrawFile(p, ink);
    case TShape::ListView:
      return DrawRows(p, ink, false);
    case TShape::DetailView:
      return DrawRows(p, ink, true);
    case TShape::Computer:
      return DrawComputer(p, ink);
    case TShape::Drive:
      return DrawDrive(p, ink);
    case TShape::Home:
      return DrawHome(p, ink);
    case TShape::Trash:
      return DrawTrash(p, ink);
    case TShape::None:
      return;
  }
}

// An icon drawn on a 16 × 16 grid scaled to the size asked for, so it is
// sharp at every size and screen resolution.
class TDrawnIconEngine : public QIconEngine {
 public:
  explicit TDrawnIconEngine(TShape shape) : FShape(shape) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->scale(side / 16, side / 16);
    DrawShape(*painter, FShape, TInk{mode == QIcon::Disabled});
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  QIconEngine* clone() const override { return new TDrawnIconEngine(FShape); }
  bool isNull() override { return false; }

 private:
  TShape FShape;
};

}  // namespace

QIcon ostrane::controls::DrawnStandardIcon(QStyle::StandardPixmap kind) {
  const TShape shape = ShapeOf(kind);
  return shape == TShape::None ? QIcon() : QIcon(new TDrawnIconEngine(shape));
}

QIcon TDrawnFileIcons::icon(IconType type) const {
  switch (type) {
    case Computer:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_ComputerIcon);
    case Desktop:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_DesktopIcon);
    case Trashcan:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_TrashIcon);
    case Network:
    case Drive:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_DriveHDIcon);
    case Folder:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_DirIcon);
    case File:
    default:
      return ostrane::controls::DrawnStandardIcon(QStyle::SP_FileIcon);
  }
}

QIcon TDrawnFileIcons::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  return icon(info.isDir() ? Folder : File);
}
