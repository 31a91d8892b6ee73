// A Qt 6 program of known widgets for the accessibility capture tests, run
// with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1:
//   ostrane_qt_target TITLE OUTFILE [X,Y]
// A right click beside the widgets opens a pop-up menu of three items.
// Once shown it writes "name x y width height" for each widget, in the
// screen's pixels (its device pixel ratio times its own, rounded as the
// toolkit rounds them), to OUTFILE (renamed into place when complete); on
// Wayland (QT_QPA_PLATFORM=wayland) relative to its window.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/gui_capture_a11y/targets/AccessibleLayout.h"

// After the toolkit's headers: X11 defines macros they would trip over.
#include <X11/Xlib.h>

namespace {

using namespace AccessibleTarget;

class TTargetWindow : public QWidget {
 public:
  TTargetWindow(const QString& out) : FOut(out) {
    setFixedSize(ClientWidth, ClientHeight);
    Place(new QPushButton("Press", this), Button);
    auto* group = new QGroupBox("Group", this);
    Place(group, Group);
    auto* nested = new QPushButton("Nested", group);
    nested->setGeometry(Nested.X, Nested.Y, Nested.Width, Nested.Height);
    FPlaced.push_back({Nested.Name, nested});
    // Its accessible extents are the box and caption, so it is sized to them.
    auto* check = new QCheckBox("Check", this);
    Place(check, CheckBox);
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    check->resize(check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, check).size());
    Place(new QLineEdit("Some text", this), Entry);
    Place(new QLabel("Plain label", this), Label);
    // A right click on the window's own area opens a menu of the toolkit's.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* item : {"Open the Door", "Close the Window", "Water the Plants"}) addAction(new QAction(item, this));
    FReport.setSingleShot(true);
    FReport.setInterval(200);
    connect(&FReport, &QTimer::timeout, this, [this] { Report(); });
  }

 protected:
  void moveEvent(QMoveEvent*) override { FReport.start(); }
  void showEvent(QShowEvent*) override { FReport.start(); }

 private:
  struct TPlaced {
    const char* Name;
    QWidget* Widget;
  };
  void Place(QWidget* widget, const TWidget& at) {
    // Captures are compared with what showed before: nothing takes the focus.
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(at.X, at.Y, at.Width, at.Height);
    FPlaced.push_back({at.Name, widget});
  }
  void Report() {
    QFile file(FOut + ".part");
    if (!file.open(QIODevice::WriteOnly)) return;
    // The window's origin in logical pixels is rounded; the server's is exact.
    // A Wayland client does not know its origin.
    int originX = 0, originY = 0;
    if (QGuiApplication::platformName() == "xcb") {
      Display* display = XOpenDisplay(nullptr);
      if (!display) return;
      Window child = 0;
      XTranslateCoordinates(display, winId(), DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
      XCloseDisplay(display);
    }
    const double ratio = devicePixelRatioF();
    auto scaled = [&](int v) { return static_cast<int>(std::lround(v * ratio)); };
    for (const TPlaced& placed : FPlaced) {
      QPoint offset = placed.Widget->mapTo(this, QPoint(0, 0));
      file.write(QString("%1 %2 %3 %4 %5\n")
                     .arg(placed.Name)
                     .arg(originX + scaled(offset.x()))
                     .arg(originY + scaled(offset.y()))
                     .arg(scaled(placed.Widget->width()))
                     .arg(scaled(placed.Widget->height()))
                     .toUtf8());
    }
    file.close();
    QFile::remove(FOut);
    QFile::rename(FOut + ".part", FOut);
  }

  QString FOut;
  std::vector<TPlaced> FPlaced;
  QTimer FReport;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  TTargetWindow window(QString::fromLocal8Bit(argv[2]));
  window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
  int x = 0, y = 0;
  if (argc > 3 && std::sscanf(argv[3], "%d,%d", &x, &y) == 2) window.move(x, y);
  window.show();
  return app.exec();
}
