#pragma once
// --clipboard: the image goes on the clipboard, served from a process of
// its own in the background until another program takes the clipboard or
// a clipboard manager has saved it, as command-line clipboard tools do.

class TBitmap;

// Returns once the clipboard holds the image; ECaptureError when it could
// not be taken.
void ServeClipboardInBackground(const TBitmap& bitmap);
