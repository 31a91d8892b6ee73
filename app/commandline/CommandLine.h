#pragma once
// The program's arguments: without a command it opens the window (with a
// file to show); "capture" and "list" work from scripts without a window.
//   ostrane [FILE]
//   ostrane capture TARGET [-o FILE] [--clipboard] [--pointer] [--delay SECONDS [--quiet]]
//   ostrane list [--tree] [--json]
//   ostrane --help | --version

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

enum class TCommandKind { ckWindow, ckHelp, ckVersion, ckCapture, ckList };
enum class TTargetKind { tkNone, tkAt, tkWindow, tkActive, tkRoot, tkName, tkMonitor, tkPick };

struct TCaptureTarget {
  TTargetKind Kind = TTargetKind::tkNone;
  POINT At{};                          // --at, in screen coordinates
  uint64_t WindowId = 0;               // --window
  std::string Name;                    // --name, a title pattern
  std::optional<std::string> Control;  // --control, a name or role pattern
  std::string Monitor;                 // --monitor, a number from 1 or a name
};

struct TCaptureOptions {
  TCaptureTarget Target;
  std::string OutputFile;  // -o; empty for none
  bool Clipboard = false;
  bool Pointer = false;  // --pointer: the pointer drawn into the image
  bool Quiet = false;    // --quiet: no countdown shown during the delay
  std::chrono::milliseconds Delay{0};
  // Neither a file nor the clipboard: the PNG image goes to standard output.
  bool ToStandardOutput() const { return OutputFile.empty() && !Clipboard; }
};

struct TListOptions {
  bool Tree = false;
  bool Json = false;
};

struct TCommandLine {
  TCommandKind Kind = TCommandKind::ckWindow;
  std::string FileName;  // the window's file to open; empty for none
  TCaptureOptions Capture;
  TListOptions List;
};

// The arguments after the program's name. ECommandLineError when they make
// no command.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The option that names a kind of target ("--root").
std::string TargetOption(TTargetKind kind);
// The text of --help, also shown after a usage error.
std::string CommandLineUsage();
