#include "platform/base/StandardOutput.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/Exceptions.h"

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void WriteStandardOutputBytes(const void* data, size_t size) {
  // A reader that goes away makes the write fail rather than end the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (!WriteAll(STDOUT_FILENO, data, size)) throw EWriteError(RtlText::SWriteError);
}

void WriteStandardErrorBytes(const void* data, size_t size) {
  ::signal(SIGPIPE, SIG_IGN);
  WriteAll(STDERR_FILENO, data, size);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

// A terminal program's streams are its terminal's already.
void AttachParentConsole() {}
