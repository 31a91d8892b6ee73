// On Windows the forms' window class carries MAINICON already, loaded by
// the system from the executable's resources: this only says whether the
// group is there.

#include "platform/resources/ApplicationIcon.h"

#include "platform/resources/Icons.h"

bool SetApplicationIcon(HINSTANCE instance, const char* groupName) {
  HANDLE icon = LoadImageA(instance, groupName, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR);
  if (!icon) return false;
  DestroyIcon(HICON(icon));
  return true;
}
