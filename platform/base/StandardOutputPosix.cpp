#include "platform/base/StandardOutput.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/Exceptions.h"

void WriteStandardOutputBytes(const void* data, size_t size) {
  // A reader that goes away makes the write fail rather than end the program.
  ::signal(SIGPIPE, SIG_IGN);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(STDOUT_FILENO, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError(RtlText::SWriteError);
    done += static_cast<size_t>(n);
  }
}
