#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstring>

#include "platform/resources/ApplicationIcon.h"
#include "platform/resources/Icons.h"

namespace {

constexpr int IconSizes[] = {16, 32, 48, 64, 128};

// Straight-alpha blue, green, red, alpha bytes are QImage's ARGB32 on a
// little-endian machine.
QPixmap PixmapOf(const TIconImage& image) {
  QImage result(image.Width, image.Height, QImage::Format_ARGB32);
  const size_t row = static_cast<size_t>(image.Width) * 4;
  for (int y = 0; y < image.Height; ++y) std::memcpy(result.scanLine(y), image.Bgra.data() + y * row, row);
  return QPixmap::fromImage(result);
}

}  // namespace

bool SetApplicationIcon(HINSTANCE instance, const char* groupName) {
  QIcon icon;
  for (int size : IconSizes) {
    HICON handle(LoadImageA(instance, groupName, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    const TIconImage* image = GetIconImage(handle);
    if (image && image->Width == size) icon.addPixmap(PixmapOf(*image));
    DestroyIcon(handle);
  }
  if (icon.isNull()) return false;
  QGuiApplication::setWindowIcon(icon);
  return true;
}
