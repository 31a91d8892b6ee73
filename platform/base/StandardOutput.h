#pragma once
// The process's standard output as bytes, whatever the system's text mode.

#include <cstddef>

// Writes everything; EWriteError when the reader went away or the write
// failed (never a signal that ends the program).
void WriteStandardOutputBytes(const void* data, size_t size);
