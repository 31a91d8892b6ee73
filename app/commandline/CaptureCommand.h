#pragma once
// "ostrane capture": finds the target, captures it as the capture button
// does (brought to the top first), and writes the image to a file, to
// standard output or to the clipboard.

#include "app/commandline/CommandLine.h"

class TBitmap;

// Throws the command line's exceptions (CommandLineErrors.h) and whatever
// the writers raise; returns the exit status otherwise.
int RunCaptureCommand(const TCaptureOptions& options);
