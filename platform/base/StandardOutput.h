#pragma once
// The process's standard output and error as bytes, whatever the system's
// text mode, and the console a window program started from one prints to.

#include <cstddef>

// Writes everything; EWriteError when the reader went away or the write
// failed (never a signal that ends the program). Text for a console is
// UTF-8; bytes for a file or pipe go out unchanged.
void WriteStandardOutputBytes(const void* data, size_t size);
// As far as it goes: a failed error report has nowhere left to be told.
void WriteStandardErrorBytes(const void* data, size_t size);
// Standard output is a terminal or console rather than a file or pipe.
bool StandardOutputIsTerminal();
// A window program started from a console prints there: its standard
// output and error go to the console of the process that started it,
// unless they were redirected. Nothing happens without such a console.
void AttachParentConsole();
