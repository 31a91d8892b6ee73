#include "platform/base/StandardOutput.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/base/Exceptions.h"

// Straight to the handle: the C runtime's text mode would turn every
// line feed of an image into two bytes.
void WriteStandardOutputBytes(const void* data, size_t size) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 20));
    if (!WriteFile(output, bytes + done, chunk, &written, nullptr) || written == 0)
      throw EWriteError(RtlText::SWriteError);
    done += written;
  }
}
