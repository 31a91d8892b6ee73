#pragma once
// The colours the forms and controls show: a system colour (clBtnFace,
// clWindow, clWindowText, clHighlight, ...) is the running desktop's, so the
// windows look like the desktop's other programs and dialogs and follow a
// change of its colours; a plain colour is itself. The image codecs keep
// the classic scheme of ColorToRGB.

#include "platform/graphics/Colors.h"

COLORREF DesktopColor(TColor color);

namespace ostrane::controls {
// The desktop's colours changed: every form and control takes its own anew.
void RefreshDesktopColors();
}  // namespace ostrane::controls
