#pragma once
// Private to the platform: the style's standard icons and the file
// dialog's file icons, drawn here at whatever size is asked for, so no
// image file of the toolkit is ever decoded (its PNG codec is not ours).

#include <QAbstractFileIconProvider>
#include <QIcon>
#include <QStyle>

namespace ostrane::controls {
// The drawn icon of a standard pixmap, or a null icon for those the
// platform does not draw.
QIcon DrawnStandardIcon(QStyle::StandardPixmap kind);
}  // namespace ostrane::controls

// Folders, files, drives and the computer in the file dialogs.
class TDrawnFileIcons : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
};
