#include "platform/desktop/AccessibleDesktop.h"
#include "platform/desktop/SystemDesktop.h"
#include "platform/desktop/X11Desktop.h"

// On X11 the controls of most programs are not windows of their own: the
// accessibility bus tells them apart.
std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend() {
  auto backend = OpenX11DesktopBackend();
  if (!backend) return nullptr;
  return std::make_unique<TAccessibleDesktop>(std::move(backend), AccessibleLookup());
}
