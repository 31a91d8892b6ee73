#include "app/ClipboardServer.h"

#include "app/CommandLineErrors.h"

void ServeClipboardInBackground(const TBitmap&) { throw ECaptureError(CommandLineText::SClipboardNotTaken); }
