// The open and save dialogs on the toolkit's own file dialog.

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

#include "platform/controls/Dialogs.h"
#include "platform/controls/qt/QtBridge.h"
#include "platform/controls/qt/StyleIconsQt.h"

namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

std::string FileNameOf(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Every column of the detail view as wide as its longest text, the name
// taking the room left, and the side bar as wide as its longest place.
void SizeColumns(QFileDialog& dialog) {
  if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  if (auto* sidebar = dialog.findChild<QListView*>("sidebar"); sidebar && sidebar->model()) {
    const QFontMetrics metrics(sidebar->font());
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
      widest = std::max(widest, metrics.horizontalAdvance(sidebar->model()->index(row, 0).data().toString()));
    // Icons are drawn at the text's scale, whatever size the view asks for.
    const int icon = std::max(sidebar->iconSize().width(), 2 * metrics.height());
    sidebar->setMinimumWidth(widest + icon + 2 * metrics.height());
  }
}

}  // namespace

bool TOpenDialog::ExecuteDialog(bool save, bool confirmOverwrite) {
  std::vector<TFileFilter> filters = ParseFileFilter(FFilter);
  QStringList qtFilters;
  for (const TFileFilter& filter : filters) qtFilters << ToQt(ToolkitFilter(filter));

  // Declared first, so it outlives the dialog that draws with it.
  TDrawnFileIcons icons;
  QFileDialog dialog(ostrane::controls::DialogParent(), ToQt(FTitle), ToQt(FInitialDir));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Any name is taken, also one of a file that does not exist: the command
  // that asked reports what it cannot open.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  dialog.setIconProvider(&icons);
  SizeColumns(dialog);
  // Room for the detail view's columns and a name beside them, at the
  // screen's resolution.
  const qreal scale =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96 : 1;
  dialog.resize(dialog.sizeHint().expandedTo(QSize(qRound(760 * scale), qRound(480 * scale))));
  // The dialog appends the extension itself, so that its question about an
  // existing file is about the name that is then written.
  auto followFilter = [&](const QString& chosen) {
    const int index = static_cast<int>(qtFilters.indexOf(chosen)) + 1;
    dialog.setDefaultSuffix(ToQt(AppendedExtension(filters, index >= 1 ? index : FFilterIndex, FDefaultExt)));
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, followFilter);
  if (!qtFilters.isEmpty()) {
    dialog.setNameFilters(qtFilters);
    if (FFilterIndex >= 1 && FFilterIndex <= qtFilters.size()) dialog.selectNameFilter(qtFilters[FFilterIndex - 1]);
  }
  followFilter(dialog.selectedNameFilter());
  if (!FFileName.empty()) dialog.selectFile(QFile::decodeName(FFileName.c_str()));
  ostrane::controls::ReleaseMouseCapture();
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  int chosen = static_cast<int>(qtFilters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) FFilterIndex = chosen + 1;
  FFileName = WithDefaultExtension(FileNameOf(files.first()), AppendedExtension(filters, FFilterIndex, FDefaultExt));
  return true;
}
