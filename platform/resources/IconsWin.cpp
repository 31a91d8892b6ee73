// Icons on Windows: the system's LoadImageA picks and decodes the image of
// the executable's icon group; its pixels go into an icon handle of ours.

#include "platform/resources/Icons.h"
#include "platform/resources/SystemResources.h"

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT) {
  // Only the running executable's resources are the system's to read.
  if (instance != HInstance() || !name || type != IMAGE_ICON) return 0;
  ostrane::win32::TIconPixels pixels;
  if (!ostrane::win32::LoadExecutableIcon(name, cx > 0 ? cx : 32, cy > 0 ? cy : 32, pixels)) return 0;
  return CreateIconFromImage(TIconImage{pixels.Width, pixels.Height, std::move(pixels.Bgra)}).Value;
}
