#pragma once
// A screenshot through the desktop portal, the only way other programs may
// take pixels on GNOME: the whole screen, or what the desktop's own picker
// lets a person choose. The request runs on a thread of its own, so a
// window keeps answering while the portal (or a person) takes its time, and
// its wait is bounded.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"

// The portal refused, failed or did not answer; the message says which.
OSTRANE_EXCEPTION(EPortalError, Exception)

namespace PortalText {
inline constexpr const char* SNoBus = "no session bus answers, so the desktop portal cannot be asked for a screenshot";
inline constexpr const char* SNoPortal = "no desktop portal answers on the session bus (%s)";
inline constexpr const char* SNoScreenshots = "the desktop portal offers no screenshots (%s)";
inline constexpr const char* SRefused = "the desktop portal refused the screenshot (%s)";
inline constexpr const char* SFailed = "the desktop portal could not take the screenshot";
inline constexpr const char* SNoAnswer = "the desktop portal gave no screenshot within %s seconds";
inline constexpr const char* SLost = "the desktop portal went away before it answered";
inline constexpr const char* SNoUri = "the desktop portal answered without the screenshot's file";
inline constexpr const char* SNotAFile = "the desktop portal's screenshot is not a local file: %s";
inline constexpr const char* SNotOnThisSystem = "there is no desktop portal on this system";
}  // namespace PortalText

// The time a request may take by default, a person's pick included; the
// variable below gives another, in seconds.
inline constexpr std::chrono::seconds PortalWaitDefault{120};
inline constexpr const char* PortalWaitVariable = "OSTRANE_PORTAL_WAIT";
std::chrono::milliseconds PortalWait();

enum class TPortalOutcome { poPending, poTaken, poCancelled, poFailed };

class TPortalScreenshot {
 public:
  virtual ~TPortalScreenshot() = default;
  // Thread-safe; poPending until the portal has answered or the wait ended.
  virtual TPortalOutcome Outcome() const = 0;
  // Waits at most that long for an outcome other than poPending.
  virtual TPortalOutcome WaitFor(std::chrono::milliseconds time) = 0;
  // Ends the request (the desktop's picker closes); the outcome becomes
  // poCancelled unless one had come.
  virtual void Cancel() = 0;
  // The file the portal wrote, once taken.
  virtual std::string FileName() const = 0;
  // Why it failed, once failed.
  virtual std::string Error() const = 0;
};

// Starts a request: interactive through the desktop's picker, else of the
// whole screen. Null where the system has no portal.
std::unique_ptr<TPortalScreenshot> StartPortalScreenshot(bool interactive, std::chrono::milliseconds wait);

// The pieces of a request, kept apart for tests.
// The object path the portal gives a request of that sender and token.
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token);
// The local file of a file: URI (percent escapes decoded); nothing for any
// other URI.
std::optional<std::string> PortalFileFromUri(const std::string& uri);

struct TPortalAnswer {
  TPortalOutcome Outcome = TPortalOutcome::poFailed;
  std::string FileName;  // when taken
  std::string Error;     // when failed
};
class TDBusValue;
// The Response signal's values: the code (0 done, 1 cancelled, 2 other)
// and the results with the uri.
TPortalAnswer ReadPortalResponse(const std::vector<TDBusValue>& values);
