#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/Format.h"
#include "platform/desktop/DBusClient.h"
#include "platform/desktop/PortalScreenshot.h"

namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* ScreenshotInterface = "org.freedesktop.portal.Screenshot";
constexpr const char* RequestInterface = "org.freedesktop.portal.Request";
// The bus and the portal answer calls at once; the first call may start
// the portal, which takes a few seconds on a slow machine.
constexpr int ConnectMs = 3000;
constexpr int CallMs = 10000;
constexpr int CloseMs = 1000;
// How often the wait looks whether it was cancelled.
constexpr auto CancelSlice = std::chrono::milliseconds(100);

std::string NextToken() {
  static std::atomic<unsigned> counter{0};
  return "ostrane" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::string CallError(const TDBusReply& reply) {
  const std::string& name = reply.ErrorName;
  const std::string detail = reply.ErrorMessage.empty() ? name : reply.ErrorMessage;
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner")
    return Format(PortalText::SNoPortal, {detail});
  if (name == "org.freedesktop.DBus.Error.UnknownMethod" || name == "org.freedesktop.DBus.Error.UnknownInterface" ||
      name == "org.freedesktop.DBus.Error.UnknownObject")
    return Format(PortalText::SNoScreenshots, {detail});
  return Format(PortalText::SRefused, {detail});
}

class TDBusPortalScreenshot : public TPortalScreenshot {
 public:
  TDBusPortalScreenshot(bool interactive, std::chrono::milliseconds wait)
      : FInteractive(interactive), FWait(wait), FThread([this] { Run(); }) {}
  ~TDBusPortalScreenshot() override {
    Cancel();
    FThread.join();
  }

  TPortalOutcome Outcome() const override {
    std::lock_guard lock(FMutex);
    return FAnswer.Outcome;
  }
  TPortalOutcome WaitFor(std::chrono::milliseconds time) override {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, time, [this] { return FAnswer.Outcome != TPortalOutcome::poPending; });
    return FAnswer.Outcome;
  }
  void Cancel() override {
    std::lock_guard lock(FMutex);
    FCancelAsked = true;
  }
  std::string FileName() const override {
    std::lock_guard lock(FMutex);
    return FAnswer.FileName;
  }
  std::string Error() const override {
    std::lock_guard lock(FMutex);
    return FAnswer.Error;
  }

 private:
  void Run() {
    try {
      Finish(Request());
    } catch (...) {
      Finish({TPortalOutcome::poFailed, "", PortalText::SFailed});
    }
  }

  TPortalAnswer Request() {
    auto bus = TDBusConnection::OpenSession(ConnectMs);
    if (!bus) return {TPortalOutcome::poFailed, "", PortalText::SNoBus};
    const std::string token = NextToken();
    std::string handle = PortalRequestPath(bus->UniqueName(), token);
    // Asked for before the call, so that a quick answer is not missed.
    Watch(*bus, handle);
    TDBusCall call{PortalName, PortalPath, ScreenshotInterface, "Screenshot", {}};
    call.Arguments.String("").Options({{"handle_token", token}, {"interactive", FInteractive}, {"modal", true}});
    TDBusReply reply = bus->Call(call, CallMs);
    if (!reply.Ok) return {TPortalOutcome::poFailed, "", CallError(reply)};
    // Portals older than the token rule name the request themselves.
    if (!reply.Values.empty() && reply.Values[0].Text() && *reply.Values[0].Text() != handle) {
      handle = *reply.Values[0].Text();
      Watch(*bus, handle);
    }
    return AwaitResponse(*bus, handle);
  }

  static void Watch(TDBusConnection& bus, const std::string& handle) {
    bus.AddMatch(
        "type='signal',interface='" + std::string(RequestInterface) + "',member='Response',path='" + handle + "'",
        CallMs);
  }

  TPortalAnswer AwaitResponse(TDBusConnection& bus, const std::string& handle) {
    const auto deadline = std::chrono::steady_clock::now() + FWait;
    for (;;) {
      if (CancelAsked()) {
        Close(bus, handle);
        return {TPortalOutcome::poCancelled, "", ""};
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        Close(bus, handle);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(FWait).count();
        return {TPortalOutcome::poFailed, "", Format(PortalText::SNoAnswer, {std::to_string(seconds)})};
      }
      auto signal = bus.WaitForSignal(handle, RequestInterface, "Response", int(std::min(left, CancelSlice).count()));
      if (signal) return ReadPortalResponse(signal->Values);
    }
  }

  // The desktop's picker closes with the request.
  static void Close(TDBusConnection& bus, const std::string& handle) {
    bus.Call(TDBusCall{PortalName, handle, RequestInterface, "Close", {}}, CloseMs);
  }

  bool CancelAsked() const {
    std::lock_guard lock(FMutex);
    return FCancelAsked;
  }

  void Finish(TPortalAnswer answer) {
    {
      std::lock_guard lock(FMutex);
      // A cancel asked for before the answer came wins.
      if (FCancelAsked && answer.Outcome == TPortalOutcome::poTaken) answer = {TPortalOutcome::poCancelled, "", ""};
      FAnswer = std::move(answer);
      if (FAnswer.Outcome == TPortalOutcome::poPending) FAnswer = {TPortalOutcome::poFailed, "", PortalText::SFailed};
    }
    FChanged.notify_all();
  }

  const bool FInteractive;
  const std::chrono::milliseconds FWait;
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  TPortalAnswer FAnswer{TPortalOutcome::poPending, "", ""};
  bool FCancelAsked = false;
  std::thread FThread;
};

}  // namespace

std::unique_ptr<TPortalScreenshot> StartPortalScreenshot(bool interactive, std::chrono::milliseconds wait) {
  return std::make_unique<TDBusPortalScreenshot>(interactive, wait);
}

TPortalAnswer ReadPortalResponse(const std::vector<TDBusValue>& values) {
  const std::optional<int64_t> code = values.empty() ? std::nullopt : values[0].Integer();
  if (code == 1) return {TPortalOutcome::poCancelled, "", ""};
  if (code != 0) return {TPortalOutcome::poFailed, "", PortalText::SFailed};
  const TDBusValue* uri = values.size() > 1 ? values[1].Field("uri") : nullptr;
  if (!uri || !uri->Text() || uri->Text()->empty()) return {TPortalOutcome::poFailed, "", PortalText::SNoUri};
  std::optional<std::string> file = PortalFileFromUri(*uri->Text());
  if (!file) return {TPortalOutcome::poFailed, "", Format(PortalText::SNotAFile, {*uri->Text()})};
  return {TPortalOutcome::poTaken, *file, ""};
}
