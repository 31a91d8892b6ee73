// Forms, the application and the screen on Qt: top-level widgets, the
// event loop, message boxes and the override cursor.

#include "platform/controls/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/base/Memory.h"
#include "platform/base/ScopeExit.h"
#include "platform/controls/ActnList.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/controls/ControlsText.h"
#include "platform/controls/DesktopColors.h"
#include "platform/controls/DisplayAvailable.h"
#include "platform/controls/FormReader.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/qt/StyleIconsQt.h"
#include "platform/desktop/AccessibleLookup.h"
#include "platform/desktop/PickOutline.h"

namespace {

// The frame the descriptions' outer sizes were designed with: 4-pixel
// borders and a 30-pixel caption. On X11 the window manager draws its own
// frame, so the client area keeps the designed size.
constexpr int kDesignFrameWidth = 8;
constexpr int kDesignFrameHeight = 34;

class TFormWidget : public TBridge<QWidget> {
 protected:
  void closeEvent(QCloseEvent* event) override {
    TControlImpl* impl = TControlImpl::Of(this);
    if (!impl) return QWidget::closeEvent(event);
    auto& form = static_cast<TForm&>(impl->Control());
    event->ignore();
    ostrane::controls::Guarded(&form, [&] { form.Close(); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    TControlImpl* impl = TControlImpl::Of(this);
    if (impl && DialogKey(static_cast<TForm&>(impl->Control()), *event)) return;
    TBridge<QWidget>::keyPressEvent(event);
  }

 private:
  // Enter presses the focused button or else the default one, Escape the
  // cancel or only button.
  static bool DialogKey(TForm& form, QKeyEvent& event) {
    if (event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
    TButton* button = nullptr;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
      button = dynamic_cast<TButton*>(form.ActiveControl());
      if (!button) button = form.DefaultButton();
    } else if (event.key() == Qt::Key_Escape) {
      button = form.EscapeButton();
    }
    if (!button || !button->Enabled() || !button->Showing()) return false;
    ostrane::controls::Guarded(button, [&] { button->Click(); });
    return true;
  }
};

// The toolkit's style with standard icons drawn by the platform: the
// toolkit's own are image files it would decode with its own codecs (PNG
// among them).
class TPlatformStyle : public QProxyStyle {
 public:
  TPlatformStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  QIcon standardIcon(StandardPixmap kind, const QStyleOption*, const QWidget*) const override {
    return ostrane::controls::DrawnStandardIcon(kind);
  }
  QPixmap standardPixmap(StandardPixmap kind, const QStyleOption* option, const QWidget* widget) const override {
    const int size = pixelMetric(PM_SmallIconSize, option, widget);
    return ostrane::controls::DrawnStandardIcon(kind).pixmap(size, size);
  }
};

// Shortcuts go to the action lists of the form whose window receives the
// key, before the focused control sees it. The key is taken at the window,
// which the toolkit hands it to first: its own idea of the active window can
// lag behind the desktop's focus right after a hidden form is shown again.
// Windows of their own inside a form (message boxes, file dialogs) keep
// their keys.
class TShortCutFilter : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !object->isWindowType()) return false;
    TForm* form = FormOfWindow(static_cast<QWindow*>(object));
    if (!form) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    uint16_t shortCut = ostrane::controls::ShortCutOf(key->key(), key->modifiers());
    if (!shortCut) return false;
    bool handled = false;
    ostrane::controls::Guarded(form, [&] { handled = form->IsShortCut(shortCut); });
    return handled;
  }

 private:
  static TForm* FormOfWindow(const QWindow* window) {
    for (TForm* form : ostrane::controls::AllForms())
      if (form->Impl().Widget()->windowHandle() == window) return form;
    return nullptr;
  }
};

// A change of the application's palette (the desktop's colours, or a palette
// set while running) reaches the forms, which take their system colours anew.
class TPaletteWatch : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange && object == qApp)
      ostrane::controls::Guarded(Application, ostrane::controls::RefreshDesktopColors);
    return false;
  }
};

// Message box icons drawn here, so no image file of the toolkit is decoded.
QPixmap MessageIcon(unsigned flags) {
  unsigned kind = flags & 0xF0;
  if (!kind) return {};
  // Drawn on a 32-pixel grid scaled to the screen's resolution.
  const qreal scale = Screen ? Screen->PixelsPerInch() / 96.0 : 1.0;
  const int side = qRound(32 * scale);
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(20);
  painter.setFont(font);
  QRectF box(1, 1, 30, 30);
  if (kind == MB_ICONWARNING) {
    QPainterPath triangle;
    triangle.moveTo(16, 1);
    triangle.lineTo(31, 30);
    triangle.lineTo(1, 30);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(240, 190, 0));
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(0, 5, 0, 0), Qt::AlignCenter, "!");
    return pixmap;
  }
  QColor fill = kind == MB_ICONERROR ? QColor(210, 30, 30) : QColor(30, 90, 200);
  painter.setBrush(fill);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(box);
  painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  if (kind == MB_ICONERROR) {
    painter.drawLine(QPointF(10, 10), QPointF(22, 22));
    painter.drawLine(QPointF(22, 10), QPointF(10, 22));
  } else {
    painter.drawText(box, Qt::AlignCenter, kind == MB_ICONQUESTION ? "?" : "i");
  }
  return pixmap;
}

}  // namespace

// A message box is as narrow as its text, and the window manager then cuts
// its title short beside the frame's buttons: it gets room for the whole
// title in a bold face, with the frame's icon and buttons beside it.
void ReserveTitleWidth(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  if (!layout) return;
  QFont bold = box.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
  layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                  layout->columnCount());
}

// ---- The barrier and the Qt helpers

namespace ostrane::controls {

QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (Application && Application->MainForm()) return Application->MainForm()->Impl().Widget();
  return nullptr;
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

QCursor CursorOf(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crNone:
      return QCursor(Qt::BlankCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    case crHourGlass:
      return QCursor(Qt::WaitCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

uint16_t ShortCutOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  int vk = 0;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    vk = 'A' + (qtKey - Qt::Key_A);
  else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    vk = '0' + (qtKey - Qt::Key_0);
  else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    vk = VK_F1 + (qtKey - Qt::Key_F1);
  else {
    static const std::pair<int, int> keys[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
    };
    for (const auto& [key, code] : keys)
      if (key == qtKey) vk = code;
  }
  // The plus and minus keys; "+" needs Shift on most layouts, which then
  // does not count.
  const bool keypad = modifiers & Qt::KeypadModifier;
  if (qtKey == Qt::Key_Plus || qtKey == Qt::Key_Equal) vk = keypad ? VK_ADD : VK_OEM_PLUS;
  if (qtKey == Qt::Key_Minus) vk = keypad ? VK_SUBTRACT : VK_OEM_MINUS;
  if (qtKey == Qt::Key_Plus) modifiers &= ~Qt::ShiftModifier;
  if (!vk) return 0;
  TShiftState shift = ShiftOf(modifiers, Qt::NoButton);
  return ShortCut(static_cast<uint8_t>(vk), shift);
}

}  // namespace ostrane::controls

// ---- TForm

TForm::TForm(TComponent* owner) : TControl(owner, std::make_unique<TControlImpl>(*this, new TFormWidget())) {
  ostrane::controls::AllForms().push_back(this);
  TControl::SetVisible(false);
  QWidget* widget = Impl().Widget();
  widget->setAutoFillBackground(true);
  widget->resize(320, 240);
  SetColor(clBtnFace);
  SetFont(FFont);
}

void TForm::HideWindow() { Impl().Widget()->hide(); }

int TForm::Width() const { return Impl().Widget()->width() + kDesignFrameWidth; }
int TForm::Height() const { return Impl().Widget()->height() + kDesignFrameHeight; }
void TForm::SetWidth(int width) { SetClientWidth(width - kDesignFrameWidth); }
void TForm::SetHeight(int height) { SetClientHeight(height - kDesignFrameHeight); }

void TForm::SetBounds(int left, int top, int width, int height) {
  Impl().Widget()->move(left, top);
  SetClientWidth(width - kDesignFrameWidth);
  SetClientHeight(height - kDesignFrameHeight);
}

TWindowState TForm::WindowState() const {
  const QWidget* widget = Impl().Widget();
  if (widget->isMinimized()) return TWindowState::wsMinimized;
  return widget->isMaximized() ? TWindowState::wsMaximized : TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  QWidget* widget = Impl().Widget();
  const Qt::WindowStates kept = widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  const Qt::WindowState wanted = state == TWindowState::wsMaximized   ? Qt::WindowMaximized
                                 : state == TWindowState::wsMinimized ? Qt::WindowMinimized
                                                                      : Qt::WindowNoState;
  // The window manager restores the size later; until then the form would
  // report, and a caller keep, the maximized size as its normal one.
  const bool restoring = widget->isMaximized() && state == TWindowState::wsNormal;
  const QRect normal = widget->normalGeometry();
  widget->setWindowState(kept | wanted);
  if (restoring && normal.isValid()) widget->resize(normal.size());
}

int TForm::ClientWidth() const { return Impl().Widget()->width(); }
int TForm::ClientHeight() const { return Impl().Widget()->height(); }

namespace {

// At least one pixel: Qt unmaps a top-level of no width or height, which
// would end the pointer grab of a capture that shrinks its form.
// A dialog's fixed size is replaced, not resized within (which it clamps);
// a sizeable form's minimum gives way to a smaller size the program sets.
void ResizeClient(QWidget* widget, QSize size, bool dialog, int minWidth, int minHeight) {
  size = size.expandedTo(QSize(1, 1));
  if (dialog) return widget->setFixedSize(size);
  widget->setMinimumSize(std::min(minWidth, size.width()), std::min(minHeight, size.height()));
  widget->resize(size);
}

}  // namespace

void TForm::SetClientWidth(int width) {
  QWidget* widget = Impl().Widget();
  ResizeClient(widget, QSize(width, widget->height()), FBorderStyle == TFormBorderStyle::bsDialog, FMinClientWidth,
               FMinClientHeight);
}

void TForm::SetClientHeight(int height) {
  QWidget* widget = Impl().Widget();
  ResizeClient(widget, QSize(widget->width(), height), FBorderStyle == TFormBorderStyle::bsDialog, FMinClientWidth,
               FMinClientHeight);
}

void TForm::SetMinClientSize(int width, int height) {
  FMinClientWidth = std::max(width, 0);
  FMinClientHeight = std::max(height, 0);
  if (FBorderStyle == TFormBorderStyle::bsDialog) return;
  SetClientWidth(std::max(ClientWidth(), FMinClientWidth));
  SetClientHeight(std::max(ClientHeight(), FMinClientHeight));
}

RECT TForm::ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

void TForm::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  Impl().Widget()->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetVisible(bool visible) {
  QWidget* widget = Impl().Widget();
  bool wasShown = widget->isVisible();
  TControl::SetVisible(visible);
  if (!visible) {
    widget->hide();
    return;
  }
  if (!wasShown && FPosition == TPosition::poScreenCenter) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
  }
  widget->show();
  if (!wasShown && OnShow) OnShow(this);
}

void TForm::SetColor(TColor color) {
  TControl::SetColor(color);
  Impl().Widget()->setAutoFillBackground(true);
}

namespace {

// The classic dialog face is not on a Linux desktop; these stand-ins keep its
// narrow metrics, so texts laid out for it still fit their labels.
QString InstalledFamilyFor(const std::string& name) {
  QStringList candidates = {QString::fromStdString(name)};
  if (QString::fromStdString(name).compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
    candidates << "Liberation Sans"
               << "Arimo"
               << "DejaVu Sans Condensed";
  const QStringList installed = QFontDatabase::families();
  for (const QString& family : candidates)
    if (installed.contains(family, Qt::CaseInsensitive)) return family;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

void TForm::SetFont(const TFontSpec& font) {
  FFont = font;
  QFont qtFont(InstalledFamilyFor(font.Name));
  qtFont.setPixelSize(std::max(std::abs(font.Height), 1));
  qtFont.setBold(font.Bold);
  Impl().Widget()->setFont(qtFont);
  COLORREF rgb = DesktopColor(font.Color);
  QPalette palette = Impl().Widget()->palette();
  palette.setColor(QPalette::WindowText, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  Impl().Widget()->setPalette(palette);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  QWidget* widget = Impl().Widget();
  if (style == TFormBorderStyle::bsDialog) {
    widget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    widget->setFixedSize(widget->size());
  } else {
    widget->setWindowFlags(Qt::Window);
    widget->setMinimumSize(std::min(FMinClientWidth, widget->width()), std::min(FMinClientHeight, widget->height()));
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TForm::SetModalResult(TModalResult result) {
  FModalResult = result;
  // Wakes the modal loop, which looks at the result after each event.
  if (FModal) QCoreApplication::postEvent(Impl().Widget(), new QEvent(QEvent::User));
}

TModalResult TForm::ShowModal() {
  QWidget* widget = Impl().Widget();
  if (widget->isVisible() || FModal) throw EInvalidOperation(RtlText::SCannotShowModal);
  struct TModalScope {
    TForm& Form;
    ~TModalScope() {
      Form.FModal = false;
      Form.Impl().Widget()->hide();
      Form.TControl::SetVisible(false);
      Form.Impl().Widget()->setWindowModality(Qt::NonModal);
    }
  } scope{*this};
  FModalResult = mrNone;
  FModal = true;
  ostrane::controls::ReleaseMouseCapture();
  widget->setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  widget->activateWindow();
  while (FModalResult == mrNone) {
    if (Application && Application->Terminated())
      FModalResult = mrCancel;
    else
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return FModalResult;
}

void TForm::BringToFront() {
  QWidget* widget = Impl().Widget();
  widget->raise();
  widget->activateWindow();
}

TControl* TForm::ActiveControl() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != Impl().Widget()) return nullptr;
  TControl* control = TControlImpl::ControlOf(focus);
  return control == this ? nullptr : control;
}

// ---- TApplication

std::string TApplication::ExeName() const { return QCoreApplication::applicationFilePath().toStdString(); }

void TApplication::RunEventLoop() { QApplication::exec(); }

void TApplication::Terminate() {
  FTerminated = true;
  QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  if (dispatcher->processEvents(QEventLoop::AllEvents)) return;
  // Nothing was pending. A caller looping here while a timer runs waits for
  // its tick (the capture's wait does): sleep until the next event or timer
  // instead of spinning. Without a running timer there may be nothing to
  // wake for, so return at once.
  if (ostrane::controls::RunningTimers() == 0) return;
  // Idle-time work belongs to the message loop, not to a caller pumping
  // messages: none while sleeping here.
  FSleepingInProcessMessages = true;
  TScopeExit awake([this] { FSleepingInProcessMessages = false; });
  dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox box(ostrane::controls::DialogParent());
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  QPixmap icon = MessageIcon(flags);
  if (!icon.isNull()) box.setIconPixmap(icon);
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  if ((flags & MB_DEFBUTTON2) && box.buttons().size() >= 2) {
    // The standard buttons in the order the flags name them.
    const QMessageBox::StandardButton second = (flags & 0x0F) == MB_OKCANCEL ? QMessageBox::Cancel : QMessageBox::No;
    box.setDefaultButton(second);
  }
  box.setWindowModality(Qt::ApplicationModal);
  ReserveTitleWidth(box);
  ostrane::controls::ReleaseMouseCapture();
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
  }
}

// A dialog of the toolkit's own (a message box, a file dialog) leaves no
// form taking input.
std::function<bool(const TForm&)> ostrane::controls::ModalScope() {
  QWidget* modal = QApplication::activeModalWidget();
  return [modal](const TForm& form) { return !modal || modal == form.Impl().Widget(); };
}

// ---- TScreen

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  if (cursor == crDefault) {
    if (FOverride) QGuiApplication::restoreOverrideCursor();
    FOverride = false;
  } else if (FOverride) {
    QGuiApplication::changeOverrideCursor(ostrane::controls::CursorOf(cursor));
  } else {
    QGuiApplication::setOverrideCursor(ostrane::controls::CursorOf(cursor));
    FOverride = true;
  }
  // A held capture shows the cursor over every window of the desktop.
  if (QWidget* grabber = QWidget::mouseGrabber()) {
    if (cursor == crDefault)
      grabber->grabMouse();
    else
      grabber->grabMouse(ostrane::controls::CursorOf(cursor));
  }
  // With the hand it points at those windows: outline what a release takes.
  if (QWidget::mouseGrabber() && cursor == crHandPoint)
    BeginPickOutline();
  else
    EndPickOutline();
}

int TScreen::PixelsPerInch() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? std::max(qRound(screen->logicalDotsPerInchY()), 1) : 96;
}

int TScreen::Width() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

TForm* TScreen::ActiveForm() const {
  QWidget* active = QApplication::activeWindow();
  return active ? dynamic_cast<TForm*>(TControlImpl::ControlOf(active)) : nullptr;
}

// ---- TApplicationScope

struct TApplicationScope::TImpl {
  std::unique_ptr<QApplication> App;
  std::unique_ptr<TShortCutFilter> Filter;
  std::unique_ptr<TPaletteWatch> PaletteWatch;
};

namespace {

// A scale factor from Qt's variables ("2", "1.5"; for a list of screens
// "2;1" or "DP-1=2;HDMI-1=1" the first), 1 where none is given.
double QtScaleFactor(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return 1;
  std::string_view first(text);
  first = first.substr(0, first.find(';'));
  if (size_t equals = first.find('='); equals != std::string_view::npos) first.remove_prefix(equals + 1);
  const double factor = std::strtod(std::string(first).c_str(), nullptr);
  return factor >= 0.25 && factor <= 8 ? factor : 1;
}

// How long the start waits at most for the accessibility bus to connect.
constexpr std::chrono::milliseconds AccessibleStartWait{250};

// Qt's choices that the desktop functions rely on: the X11 platform (also
// under Wayland, through XWayland) and device pixels as coordinates, so
// every position handed to the window functions and every image shown is
// in the screen's pixels. Qt's own scaling is therefore off, whatever its
// variables say; a factor they ask for joins the screen's resolution, by
// which the forms scale themselves and Qt sizes its fonts.
void ChooseQtPlatform() {
  if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  const double factor = QtScaleFactor("QT_SCALE_FACTOR") * QtScaleFactor("QT_SCREEN_SCALE_FACTORS");
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                           "QT_DEVICE_PIXEL_RATIO", "QT_USE_PHYSICAL_DPI"})
    unsetenv(name);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  if (factor != 1) {
    const char* forced = std::getenv("QT_FONT_DPI");
    const int base = forced && std::atoi(forced) > 0 ? std::atoi(forced) : DesktopResourceDpi();
    setenv("QT_FONT_DPI", std::to_string(static_cast<int>(base * factor + 0.5)).c_str(), 1);
  }
}

}  // namespace

TApplicationScope::TApplicationScope(int& argc, char** argv) : FImpl(std::make_unique<TImpl>()) {
  ReturnLargeBlocksWhenFreed();
  ChooseQtPlatform();
  // Without a display the toolkit would abort with advice to reinstall;
  // say what is missing instead.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((!platform || std::string_view(platform).starts_with("xcb")) && !DisplayAvailable()) {
    const std::string name = DisplayName();
    std::fprintf(stderr, "Ostrane needs an X11 display and could not open %s.\n",
                 name.empty() ? "one (DISPLAY is not set)" : ("display \"" + name + "\"").c_str());
    std::exit(1);
  }
  // The accessibility library attaches its bus connection to GLib's default
  // main context while it connects, before the desktop functions move it to
  // their worker thread; the toolkit's event loop runs that context, so the
  // connection is made before there is one.
  StartAccessibleLookup(AccessibleStartWait);
  // Nor does the toolkit run that context later: a start that outlasted the
  // wait above, or a connection the library opens afterwards on the default
  // context, would otherwise be served by two threads at once.
  setenv("QT_NO_GLIB", "1", 0);
  FImpl->App = std::make_unique<QApplication>(argc, argv);
  // Once the event loop runs, the first window has shown.
  QTimer::singleShot(0, FImpl->App.get(), [] { SwitchAccessibilityOn(); });
  // No icon theme: its files would be decoded by the toolkit's codecs.
  QIcon::setThemeSearchPaths({});
  QIcon::setFallbackSearchPaths({});
  QIcon::setThemeName(QString());
  QApplication::setStyle(new TPlatformStyle);
  QApplication::setQuitOnLastWindowClosed(false);
  FImpl->Filter = std::make_unique<TShortCutFilter>();
  FImpl->App->installEventFilter(FImpl->Filter.get());
  FImpl->PaletteWatch = std::make_unique<TPaletteWatch>();
  FImpl->App->installEventFilter(FImpl->PaletteWatch.get());
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, FImpl->App.get(), [] {
    ostrane::controls::Guarded(Application, [] {
      if (Application && !Application->SleepingInProcessMessages()) Application->DoIdle();
    });
  });
}

TApplicationScope::~TApplicationScope() {
  ShutDownClipboard();
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
  FImpl->App->removeEventFilter(FImpl->Filter.get());
  FImpl->App->removeEventFilter(FImpl->PaletteWatch.get());
}
