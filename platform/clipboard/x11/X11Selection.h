#pragma once
// The CLIPBOARD selection over an X connection of its own: owning it and
// serving its formats, learning what another owner offers from XFixes
// owner-change events, fetching another owner's data, and handing our data
// to a clipboard manager. Nothing here waits on another client: every
// exchange is a state advanced by Dispatch, with a deadline of its own.
// Independent of the toolkit, so a program without an event loop can serve
// the clipboard with ServeUntil.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TSelectionBytes = std::vector<uint8_t>;
using TSelectionBytesPtr = std::shared_ptr<const TSelectionBytes>;
using TSelectionClock = std::chrono::steady_clock;

// What we offer while we own the clipboard. Produce may answer at once or
// later (from the dispatching thread, e.g. from a task given to Post);
// nullptr refuses the target.
class TSelectionSource {
 public:
  virtual ~TSelectionSource() = default;
  // In order of preference; TARGETS, TIMESTAMP and MULTIPLE are added.
  virtual std::vector<std::string> Targets() const = 0;
  virtual void Produce(const std::string& target, std::function<void(TSelectionBytesPtr)> done) = 0;
};

struct TSelectionOffer {
  uint64_t Generation = 0;  // counts owner changes
  bool Known = false;       // the owner's answer to TARGETS arrived (or there is no owner)
  bool Ours = false;
  std::vector<std::string> Targets;
  bool Has(const std::string& target) const;
};

enum class TFetchStatus { fsDone, fsRefused, fsTimedOut, fsTooLarge, fsNoOwner };

struct TFetchResult {
  TFetchStatus Outcome = TFetchStatus::fsRefused;
  std::string Type;  // the data's type as the owner named it
  TSelectionBytes Bytes;
};

class TX11Selection {
 public:
  // None when the display cannot be opened.
  static std::unique_ptr<TX11Selection> Open(const char* displayName = nullptr);
  ~TX11Selection();
  TX11Selection(const TX11Selection&) = delete;
  TX11Selection& operator=(const TX11Selection&) = delete;

  // Readable when there is something for Dispatch: the X connection, and a
  // descriptor that Post wakes.
  int ConnectionFd() const;
  int WakeFd() const;
  // Handles every event and posted task pending and every deadline passed.
  void Dispatch();
  // The earliest deadline of the exchanges under way; none when idle.
  bool NextDeadline(TSelectionClock::time_point& when) const;
  // Runs the task on the dispatching thread at its next Dispatch; any thread.
  void Post(std::function<void()> task);
  // Dispatches (polling the descriptors) until done() holds or the deadline
  // passes; for programs without an event loop of their own. True when done.
  bool ServeUntil(const std::function<bool()>& done, TSelectionClock::time_point deadline);

  // Takes the clipboard for the source, replacing what was there.
  void Own(std::shared_ptr<TSelectionSource> source);
  bool Owns() const { return FSource != nullptr; }
  // Lets the clipboard go (it becomes empty when we held it).
  void Disown();
  // Another client took the clipboard from us.
  std::function<void()> OnLost;

  // What the clipboard offers, asked once per owner change; OnOfferChanged
  // follows each change and each answer.
  const TSelectionOffer& Offer() const { return FOffer; }
  std::function<void()> OnOfferChanged;

  // Asks the owner for the target. done is called exactly once, from
  // Dispatch: with the data, or a failure when the owner refuses, sends more
  // than maxBytes, lets `stall` pass without delivering anything (the whole
  // value, or the next piece of an incremental transfer), or is not done
  // after 30 s.
  uint64_t Fetch(const std::string& target, std::chrono::milliseconds stall, size_t maxBytes,
                 std::function<void(TFetchResult&)> done);
  void CancelFetch(uint64_t id);

  // Whether a clipboard manager runs (CLIPBOARD_MANAGER has an owner).
  bool ManagerPresent() const;
  // Asks the manager to take the targets (in this order) while we still
  // serve them; done(true) once it says it has saved them, done(false) when
  // it refuses or the time runs out. Nothing is asked unless we own the
  // clipboard and a manager runs: done(false) at once.
  void HandOff(const std::vector<std::string>& targets, std::chrono::milliseconds limit,
               std::function<void(bool)> done);

  // Transfers in either direction still under way.
  bool Busy() const;

 private:
  struct TImpl;
  explicit TX11Selection(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
  std::shared_ptr<TSelectionSource> FSource;
  TSelectionOffer FOffer;
  friend struct TImpl;
};
