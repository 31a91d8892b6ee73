#pragma once
// Another client asking the clipboard for a target, as the clipboard bench
// measures it.

#include <chrono>
#include <memory>
#include <optional>

namespace bench {

class TClipboardRequestor {
 public:
  TClipboardRequestor();
  ~TClipboardRequestor();
  TClipboardRequestor(const TClipboardRequestor&) = delete;
  TClipboardRequestor& operator=(const TClipboardRequestor&) = delete;
  // The time from `from` until the first byte of the data is in our
  // property (the whole value, or the first incremental piece); nothing
  // when the owner refuses or sends nothing within 10 s. Blocks.
  std::optional<std::chrono::steady_clock::duration> FirstByte(const char* target,
                                                               std::chrono::steady_clock::time_point from);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace bench
