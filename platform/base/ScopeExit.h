#pragma once
// Runs an action when a scope ends, however it ends. A failure of the action
// itself reaches the caller on a normal exit; while another exception is on
// its way out it is dropped, so that the first failure is the one reported.

#include <exception>
#include <utility>

template <class TAction>
class TScopeExit {
 public:
  explicit TScopeExit(TAction action) : FAction(std::move(action)), FExceptions(std::uncaught_exceptions()) {}
  ~TScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == FExceptions) {
      FAction();
      return;
    }
    try {
      FAction();
    } catch (...) {
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  TAction FAction;
  int FExceptions;
};
