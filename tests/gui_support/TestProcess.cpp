#include "tests/gui_support/TestProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace GuiTest {
namespace {

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const auto& a : argv) result.push_back(const_cast<char*>(a.c_str()));
  result.push_back(nullptr);
  return result;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  execvp(argv[0], argv);
  _exit(127);
}

struct TFd {
  int Value = -1;
  ~TFd() { Reset(); }
  void Reset() {
    if (Value >= 0) close(Value);
    Value = -1;
  }
};

}  // namespace

TTestProcess::TTestProcess(const std::vector<std::string>& argv, const std::string& logPath) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  auto args = ArgvOf(argv);
  TFd log;
  if (!logPath.empty()) {
    log.Value = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log.Value < 0) throw std::runtime_error("cannot open log " + logPath);
  }
  pid_t parent = getpid();
  FPid = fork();
  if (FPid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (FPid == 0) {
    if (log.Value >= 0) {
      dup2(log.Value, 1);
      dup2(log.Value, 2);
    }
    ExecChild(args.data(), parent);
  }
  setpgid(FPid, FPid);
}

TTestProcess::TTestProcess(TTestProcess&& other) noexcept : FPid(other.FPid), FStatus(other.FStatus) {
  other.FPid = -1;
}

TTestProcess& TTestProcess::operator=(TTestProcess&& other) noexcept {
  if (this != &other) {
    if (FPid > 0) Stop();
    FPid = other.FPid;
    FStatus = other.FStatus;
    other.FPid = -1;
  }
  return *this;
}

TTestProcess::~TTestProcess() {
  if (FPid > 0) Stop();
}

bool TTestProcess::Running() { return FPid > 0 && !WaitExit(std::chrono::milliseconds(0)); }

std::optional<int> TTestProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (FStatus || FPid <= 0) return FStatus;
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int raw = 0;
    pid_t r = waitpid(FPid, &raw, WNOHANG);
    if (r == FPid) {
      FStatus = StatusOf(raw);
      kill(-FPid, SIGKILL);  // helpers it left behind in its group
      return FStatus;
    }
    if (r < 0 && errno != EINTR) {
      FStatus = -1;
      return FStatus;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int TTestProcess::Stop(std::chrono::milliseconds grace) {
  if (FPid <= 0) return FStatus.value_or(-1);
  if (!FStatus) {
    kill(-FPid, SIGTERM);
    kill(FPid, SIGTERM);
    if (!WaitExit(grace)) {
      kill(-FPid, SIGKILL);
      kill(FPid, SIGKILL);
      WaitExit(std::chrono::milliseconds(5000));
    }
  }
  FPid = -1;
  return FStatus.value_or(-1);
}

TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input,
                          std::chrono::milliseconds timeout) {
  if (argv.empty()) throw std::runtime_error("no command to run");
  signal(SIGPIPE, SIG_IGN);  // a command that stops reading must not end the test
  auto args = ArgvOf(argv);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  TFd inRead{in[0]}, inWrite{in[1]};
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  TFd outRead{out[0]}, outWrite{out[1]};
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  TFd errRead{err[0]}, errWrite{err[1]};
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ExecChild(args.data(), parent);
  }
  setpgid(pid, pid);
  inRead.Reset();
  outWrite.Reset();
  errWrite.Reset();
  fcntl(inWrite.Value, F_SETFL, O_NONBLOCK);
  if (input.empty()) inWrite.Reset();

  TCommandResult result;
  size_t written = 0;
  auto end = std::chrono::steady_clock::now() + timeout;
  bool timedOut = false;
  auto readInto = [](TFd& fd, std::string& text) {
    char buffer[65536];
    ssize_t got = read(fd.Value, buffer, sizeof buffer);
    if (got > 0)
      text.append(buffer, got);
    else if (got == 0 || errno != EINTR)
      fd.Reset();
  };
  while (outRead.Value >= 0 || errRead.Value >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // A closed descriptor is skipped by poll.
    pollfd fds[3] = {{outRead.Value, POLLIN, 0}, {errRead.Value, POLLIN, 0}, {inWrite.Value, POLLOUT, 0}};
    int n = poll(fds, 3, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (outRead.Value >= 0 && fds[0].revents) readInto(outRead, result.Output);
    if (errRead.Value >= 0 && fds[1].revents) readInto(errRead, result.Errors);
    if (inWrite.Value >= 0 && fds[2].revents) {
      ssize_t put = write(inWrite.Value, input.data() + written, input.size() - written);
      if (put > 0) written += put;
      if (put < 0 && errno != EAGAIN && errno != EINTR) inWrite.Reset();
      if (written == input.size()) inWrite.Reset();
    }
  }
  inWrite.Reset();
  int raw = 0;
  if (timedOut) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  } else {
    // Output closed; give the command the rest of the time to exit.
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        timedOut = true;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!timedOut) {
      kill(-pid, SIGKILL);
      result.Status = StatusOf(raw);
      return result;
    }
  }
  waitpid(pid, &raw, 0);
  result.Status = -1;
  return result;
}

}  // namespace GuiTest
