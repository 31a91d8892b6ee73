#include "platform/desktop/Countdown.h"

#include "platform/desktop/CountdownWindow.h"

TCountdown::TCountdown(std::chrono::milliseconds length, bool shown) : FState(std::make_unique<TCountdownState>()) {
  FState->End = std::chrono::steady_clock::now() + length;
  FState->Shown = shown;
  FThread = std::thread([state = FState.get()] { RunCountdownWindow(*state); });
}

TCountdown::~TCountdown() {
  FState->Stop = true;
  FThread.join();
}

bool TCountdown::Done() const { return FState->Finished; }

bool TCountdown::Cancelled() const { return FState->Cancelled; }

bool TCountdown::Wait() {
  while (!FState->Finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !FState->Cancelled;
}
