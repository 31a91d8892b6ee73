#include "app/commandline/ClipboardServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "app/commandline/CommandLineErrors.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/graphics/Bitmap.h"

namespace {

// Served until another program takes the clipboard or a manager saved it;
// the limit only keeps the clock's arithmetic in range.
constexpr auto ServeLimit = std::chrono::hours(24 * 365 * 10);
// Taking the clipboard is one round trip to the X server; a server that
// does not answer in this time fails the command.
constexpr int OwnedWaitMilliseconds = 10000;

constexpr char OwnedByte = 'o';

class TPipe {
 public:
  TPipe() {
    if (::pipe2(FFds, O_CLOEXEC) != 0) throw ECaptureError(CommandLineText::SClipboardNotTaken);
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  int Read() const { return FFds[0]; }
  int Write() const { return FFds[1]; }
  void CloseRead() { Close(FFds[0]); }
  void CloseWrite() { Close(FFds[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int FFds[2] = {-1, -1};
};

// The background process: a session of its own, no terminal, and nothing
// of the command's output held open, so a script that reads the command's
// output does not wait for it. It tells the command once the clipboard is
// its own and ends when the serving does.
[[noreturn]] void ServeInBackground(const TBitmap& bitmap, TPipe& pipe) {
  pipe.CloseRead();
  ::setsid();
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
    if (null > STDERR_FILENO) ::close(null);
  }
  const int ready = pipe.Write();
  TServeEnd end = ServeClipboardImage(bitmap, ServeLimit, [ready] {
    ssize_t written;
    do written = ::write(ready, &OwnedByte, 1);
    while (written < 0 && errno == EINTR);
    ::close(ready);
  });
  // The command's own units and connections stay the command's: nothing
  // of them is torn down here.
  ::_exit(end == TServeEnd::seNoDisplay ? ExitFailed : ExitDone);
}

// Whether the background process said the clipboard is its own in time.
bool WaitUntilOwned(int fd) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(OwnedWaitMilliseconds);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char answer = 0;
    ssize_t got = ::read(fd, &answer, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 && answer == OwnedByte;
  }
}

}  // namespace

void ServeClipboardInBackground(const TBitmap& bitmap) {
  TPipe pipe;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) throw ECaptureError(CommandLineText::SClipboardNotTaken);
  if (pid == 0) ServeInBackground(bitmap, pipe);
  pipe.CloseWrite();
  if (WaitUntilOwned(pipe.Read())) return;
  // It could not take the clipboard, or hangs trying: it is ended.
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  throw ECaptureError(CommandLineText::SClipboardNotTaken);
}
