#include "platform/controls/Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

#include "platform/controls/QtBridge.h"
#include "platform/controls/StyleIcons.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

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

std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilter> filters;
  if (filter.empty()) return filters;
  std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter entry{parts[i], {}};
    for (std::string& pattern : Split(parts[i + 1], ';'))
      if (!pattern.empty()) entry.Patterns.push_back(std::move(pattern));
    filters.push_back(std::move(entry));
  }
  return filters;
}

std::string ToolkitFilter(const TFileFilter& filter) {
  // The toolkit reads the patterns from the last parentheses, separated by
  // spaces; a description that already lists them with ";" shows them once.
  std::string description = filter.Description;
  std::string listed = "(" + Join(filter.Patterns, ";") + ")";
  if (description.size() >= listed.size() &&
      description.compare(description.size() - listed.size(), listed.size(), listed) == 0) {
    description.erase(description.size() - listed.size());
    while (!description.empty() && description.back() == ' ') description.pop_back();
  }
  return description + " (" + Join(filter.Patterns, " ") + ")";
}

std::string AppendedExtension(const std::vector<TFileFilter>& filters, int filterIndex, const std::string& defaultExt) {
  if (filterIndex >= 1 && filterIndex <= static_cast<int>(filters.size())) {
    const TFileFilter& chosen = filters[filterIndex - 1];
    if (!chosen.Patterns.empty()) {
      const std::string& pattern = chosen.Patterns.front();
      if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find_first_of("*?", 2) == std::string::npos)
        return pattern.substr(2);
    }
  }
  return defaultExt;
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& extension) {
  if (extension.empty() || fileName.empty() || fileName.back() == '/') return fileName;
  size_t slash = fileName.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (fileName.find('.', start) != std::string::npos) return fileName;
  return fileName + "." + extension;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return ExecuteDialog(false); }

bool TOpenDialog::ExecuteDialog(bool save) {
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
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setIconProvider(&icons);
  SizeColumns(dialog);
  // Room for the detail view's columns and a name beside them, at the
  // screen's resolution.
  const qreal scale =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96 : 1;
  dialog.resize(dialog.sizeHint().expandedTo(QSize(qRound(760 * scale), qRound(480 * scale))));
  if (!qtFilters.isEmpty()) {
    dialog.setNameFilters(qtFilters);
    if (FFilterIndex >= 1 && FFilterIndex <= qtFilters.size()) dialog.selectNameFilter(qtFilters[FFilterIndex - 1]);
  }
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

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

bool TSaveDialog::Execute() { return ExecuteDialog(true); }
