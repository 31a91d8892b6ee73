#pragma once
// The wait cursor for work that keeps the program's one thread from its
// event loop: opening, saving or pasting a large image. While the loop has
// not come back to wait for events for about 200 ms, the pointer over the
// program's windows shows the wait cursor; it returns as soon as the loop
// waits again. The commands' own code stays as it is: a watch thread sees
// only when the event loop wakes and when it is about to wait, and shows
// the cursor through a display connection of its own, since the busy
// thread cannot.

#include <chrono>
#include <memory>

class TBusyCursorWatch {
 public:
  static constexpr std::chrono::milliseconds Delay{200};

  // Watches the event loop of the running application; does nothing
  // without an X11 display.
  TBusyCursorWatch();
  ~TBusyCursorWatch();
  TBusyCursorWatch(const TBusyCursorWatch&) = delete;
  TBusyCursorWatch& operator=(const TBusyCursorWatch&) = delete;

  // Work that waits for another program in event loops of its own (the
  // clipboard's data): while one of these lives, the loop's waits do not
  // end the stretch of work, which is timed from the first of them.
  class THold {
   public:
    THold();
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
  };

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};
