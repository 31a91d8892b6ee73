#pragma once
// The program's windows show the module's icon group: every image of the
// group becomes one size of the desktop window icon. Pixels come from the
// resource decoder; the toolkit's image readers are not involved.

#include "platform/resources/ResourceFile.h"

// Call once the platform's application exists; a missing group changes
// nothing. True when an icon was set.
bool SetApplicationIcon(HINSTANCE instance, const char* groupName);
