#include "platform/desktop/PortalScreenshot.h"

// Windows has no desktop portal; its desktop lets programs read the screen.
std::unique_ptr<TPortalScreenshot> StartPortalScreenshot(bool, std::chrono::milliseconds) { return nullptr; }
