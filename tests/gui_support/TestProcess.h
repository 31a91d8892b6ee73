#pragma once
// Programs the GUI tests start: the program under test, helper clients.
// A started process is always ended, at the latest when its owner goes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace GuiTest {

using namespace std::chrono_literals;

class TTestProcess {
 public:
  TTestProcess() = default;
  // Starts argv[0] (searched on PATH) with its own process group; it dies
  // with the test process too. Output goes to logPath when given (appended),
  // otherwise it is inherited. Throws std::runtime_error when it cannot start.
  explicit TTestProcess(const std::vector<std::string>& argv, const std::string& logPath = "");
  TTestProcess(TTestProcess&& other) noexcept;
  TTestProcess& operator=(TTestProcess&& other) noexcept;
  TTestProcess(const TTestProcess&) = delete;
  TTestProcess& operator=(const TTestProcess&) = delete;
  ~TTestProcess();

  pid_t Pid() const { return FPid; }
  bool Running();
  // The exit status (or 128 + signal) once the process ended within the
  // timeout; nothing while it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL after the grace period; returns the exit status.
  int Stop(std::chrono::milliseconds grace = 2000ms);

 private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
};

struct TCommandResult {
  int Status = -1;     // exit status, 128 + signal, or -1 when it timed out
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Runs a command to its end, feeding input to its standard input and
// collecting its standard output and errors; killed when it outlasts the
// timeout.
TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = "",
                          std::chrono::milliseconds timeout = 5000ms);

// Calls the predicate until it holds or the timeout passes; true when it held.
template <class Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = 5000ms, std::chrono::milliseconds poll = 20ms);

}  // namespace GuiTest

#include <thread>

template <class Predicate>
bool GuiTest::WaitUntil(Predicate predicate, std::chrono::milliseconds timeout, std::chrono::milliseconds poll) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (predicate()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(poll);
  }
}
