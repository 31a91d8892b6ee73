#pragma once
// The desktop backend of the system the program was built for (one
// implementation file per system, chosen by the build).

#include <memory>

#include "platform/desktop/DesktopBackend.h"

// The system's backend; null when it cannot reach a desktop (no display).
std::unique_ptr<TDesktopBackend> OpenSystemDesktopBackend();
// See DesktopOnlyThroughPortal.
bool SystemDesktopOnlyThroughPortal();
