#pragma once
// How the command line fails, each way with its exit status, and the
// texts of its messages in one table.

#include <string>

#include "platform/base/Exceptions.h"

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitNoMatch = 3;

// The arguments do not make a command: the usage follows the message.
OSTRANE_EXCEPTION(ECommandLineError, Exception)
// The capture or the write failed for a reason of the program's own.
OSTRANE_EXCEPTION(ECaptureError, Exception)

// No window, or more than one, matched: the candidates follow the message.
class ENoSingleMatch : public Exception {
  OSTRANE_CLASS(ENoSingleMatch, Exception)
 public:
  ENoSingleMatch(std::string message, std::string candidates)
      : Exception(std::move(message)), FCandidates(std::move(candidates)) {}
  const std::string& Candidates() const { return FCandidates; }

 private:
  std::string FCandidates;
};

namespace CommandLineText {
inline constexpr const char* SUnknownOption = "unknown option %s";
inline constexpr const char* SUnknownCommand = "%s takes no argument %s";
inline constexpr const char* SMissingValue = "%s needs a value";
inline constexpr const char* SNoValue = "%s takes no value";
inline constexpr const char* SBadPoint = "--at takes the screen point as X,Y, not \"%s\"";
inline constexpr const char* SBadWindowId = "--window takes a window id (decimal or 0x hexadecimal), not \"%s\"";
inline constexpr const char* SBadDelay = "--delay takes seconds from 0 to 3600, not \"%s\"";
inline constexpr const char* SNoTarget =
    "capture needs a target: --at, --window, --active, --root, --pick, --monitor or --name";
inline constexpr const char* STwoTargets = "capture takes one target, not %s and %s";
inline constexpr const char* STwice = "%s is given twice";
inline constexpr const char* SControlWithoutName = "--control needs --name";
inline constexpr const char* SUnknownFormat = "the extension of \"%s\" picks no format: use .png, .jpg, .jpeg or .bmp";
inline constexpr const char* SBadOutputField =
    "%s in \"%s\" is no field: use strftime's (%%Y, %%m, %%d, %%H, %%M, %%S ...), %%n or %%%%";
inline constexpr const char* SNoOutputFolder = "the folder %s does not exist";
inline constexpr const char* SNoFreeNumber = "every number of \"%s\" is taken";
inline constexpr const char* STwoFiles = "one file to open, not \"%s\" and \"%s\"";
inline constexpr const char* SOutputIsTerminal =
    "not writing a PNG image to a terminal: give -o FILE or --clipboard, or send the output to a pipe or file";
inline constexpr const char* SNoDisplay = "Ostrane needs an X11 display and could not open %s.";
inline constexpr const char* SNoWindowId = "there is no window %s";
inline constexpr const char* SNoWindowAt = "%s is not on the screen, which is %s";
inline constexpr const char* SNoActiveWindow = "no window is active";
inline constexpr const char* SNoMonitor = "no monitor is numbered or named \"%s\"";
inline constexpr const char* SNoTitleMatch = "no window title matches \"%s\"";
inline constexpr const char* SManyTitlesMatch = "%s window titles match \"%s\"";
inline constexpr const char* SNoControlMatch = "no control of \"%s\" matches \"%s\"";
inline constexpr const char* SManyControlsMatch = "%s controls of \"%s\" match \"%s\"";
inline constexpr const char* SWindowGone = "the window %s is gone";
inline constexpr const char* SCancelled = "the capture was cancelled with Escape";
inline constexpr const char* SNothingCaptured = "the capture holds no pixels";
inline constexpr const char* SPortalOnlyTarget =
    "%s is not possible on GNOME: it gives other programs only the whole screen (--root) or what its picker "
    "chooses (--pick), through the desktop portal, and no windows to find";
inline constexpr const char* SPortalNoList =
    "list is not possible on GNOME: it tells other programs of no windows; capture --root or --pick work there";
inline constexpr const char* SPortalNoPointer =
    "--pointer is not possible through the desktop portal: its image is taken as the desktop draws it";
inline constexpr const char* SPickCancelled = "the capture was cancelled in the desktop's picker";
inline constexpr const char* SCandidates = "Candidates:";
inline constexpr const char* SWindows = "Windows:";
inline constexpr const char* SClipboardNotTaken = "the clipboard could not be taken";
}  // namespace CommandLineText
