// On Windows the system keeps what is put on the clipboard after the
// program ends: no process stays behind to serve it.

#include "app/commandline/ClipboardServer.h"

#include "app/commandline/CommandLineErrors.h"
#include "platform/base/Exceptions.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/graphics/Bitmap.h"

void ServeClipboardInBackground(const TBitmap& bitmap) {
  try {
    Clipboard().CopyFrom(&bitmap);
  } catch (const Exception&) {
    throw ECaptureError(CommandLineText::SClipboardNotTaken);
  }
}
