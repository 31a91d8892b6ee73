#pragma once
// What the window functions need of KWin's windows: those shown, topmost
// first, with the rectangles of their content and of the frame KWin draws
// around them, and the screen. KWin's bus lists no windows by itself, so a
// small script of ours, loaded into KWin for the moment, calls back with
// them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Gdi.h"

class TDBusConnection;
struct TDBusReply;

struct TKWinWindow {
  std::string Id;  // KWin's own ("{uuid}")
  std::string Caption;
  uint32_t ProcessId = 0;
  RECT Client{};  // the application's own surface
  RECT Frame{};   // with the title bar and borders
  bool Active = false;
  uint64_t XWindow = 0;  // XWayland's window id; 0 for a native one
};

struct TKWinLayout {
  RECT Screen{};
  std::vector<TKWinWindow> Windows;  // the shown ones, topmost first

  // From the script's report; nothing when it is malformed.
  static std::optional<TKWinLayout> FromReport(std::string_view json);
  const TKWinWindow* Window(std::string_view id) const;
};

class TKWinWindows {
 public:
  static constexpr std::chrono::milliseconds CallWait{1000};
  static constexpr std::chrono::milliseconds ReportWait{1000};
  // After KWin failed to report in time, how long it is not asked again:
  // a KWin that hangs costs the window one wait, not one per look-up.
  static constexpr std::chrono::milliseconds QuietAfterFailure{3000};

  // Null when no private folder for the script can be made.
  static std::unique_ptr<TKWinWindows> Open(std::shared_ptr<TDBusConnection> bus);
  ~TKWinWindows();
  TKWinWindows(const TKWinWindows&) = delete;
  TKWinWindows& operator=(const TKWinWindows&) = delete;

  // The windows as KWin shows them now; nothing when KWin does not answer
  // in time, or did not a moment ago.
  std::optional<TKWinLayout> Layout();

 private:
  TKWinWindows(std::shared_ptr<TDBusConnection> bus, std::string folder)
      : FBus(std::move(bus)), FFolder(std::move(folder)) {}
  TDBusReply CallScripting(const char* member, const std::string& argument, const std::string& second = {});
  std::optional<TKWinLayout> AskKWin();
  std::optional<TKWinLayout> WaitForReport(const std::string& token);

  std::shared_ptr<TDBusConnection> FBus;
  std::string FFolder;
  unsigned FRequests = 0;
  std::chrono::steady_clock::time_point FQuietUntil{};
};
