#include "app/commandline/CommandLine.h"

#include <charconv>
#include <cmath>

#include "app/commandline/CommandLineErrors.h"
#include "app/commandline/OutputPattern.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Format.h"

namespace {

using namespace CommandLineText;

[[noreturn]] void Usage(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  throw ECommandLineError(Format(pattern, args));
}

// The arguments one by one; "--name=value" reads as "--name value".
class TArguments {
 public:
  explicit TArguments(const std::vector<std::string>& arguments) : FArguments(arguments) {}
  bool AtEnd() const { return FIndex >= FArguments.size() && !FInlineValue; }
  // The next option or operand, split at "=" for long options.
  std::string Next() {
    std::string argument = FArguments[FIndex++];
    FInlineValue.reset();
    size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
      FInlineValue = argument.substr(equals + 1);
      argument.resize(equals);
    }
    return argument;
  }
  std::string Value(const std::string& option) {
    if (FInlineValue) {
      std::string value = *FInlineValue;
      FInlineValue.reset();
      return value;
    }
    if (FIndex >= FArguments.size()) Usage(SMissingValue, {option});
    return FArguments[FIndex++];
  }
  // An option without a value must not have been given one.
  void NoValue(const std::string& option) {
    if (FInlineValue) Usage(SNoValue, {option});
  }

 private:
  const std::vector<std::string>& FArguments;
  size_t FIndex = 0;
  std::optional<std::string> FInlineValue;
};

template <class T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

POINT ParsePoint(const std::string& text) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) Usage(SBadPoint, {text});
  auto x = ParseInteger<int32_t>(std::string_view(text).substr(0, comma));
  auto y = ParseInteger<int32_t>(std::string_view(text).substr(comma + 1));
  if (!x || !y) Usage(SBadPoint, {text});
  return POINT{*x, *y};
}

uint64_t ParseWindowId(const std::string& text) {
  std::optional<uint64_t> id;
  if (text.starts_with("0x") || text.starts_with("0X"))
    id = ParseInteger<uint64_t>(std::string_view(text).substr(2), 16);
  else
    id = ParseInteger<uint64_t>(text);
  if (!id || *id == 0 || *id > 0xFFFFFFFFu) Usage(SBadWindowId, {text});
  return *id;
}

constexpr double MaxDelaySeconds = 3600;

std::chrono::milliseconds ParseDelay(const std::string& text) {
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0 || seconds > MaxDelaySeconds)
    Usage(SBadDelay, {text});
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

TCommandLine Command(TCommandKind kind) {
  TCommandLine result;
  result.Kind = kind;
  return result;
}

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

std::string TargetOption(TTargetKind kind) {
  switch (kind) {
    case TTargetKind::tkAt:
      return "--at";
    case TTargetKind::tkWindow:
      return "--window";
    case TTargetKind::tkActive:
      return "--active";
    case TTargetKind::tkRoot:
      return "--root";
    case TTargetKind::tkName:
      return "--name";
    case TTargetKind::tkMonitor:
      return "--monitor";
    case TTargetKind::tkPick:
      return "--pick";
    case TTargetKind::tkNone:
      break;
  }
  return "";
}

namespace {

void SetTarget(TCaptureTarget& target, TTargetKind kind, const std::string& option) {
  if (target.Kind == kind) Usage(STwice, {option});
  if (target.Kind != TTargetKind::tkNone) Usage(STwoTargets, {TargetOption(target.Kind), option});
  target.Kind = kind;
}

TCommandLine ParseCapture(TArguments& args) {
  TCommandLine result;
  result.Kind = TCommandKind::ckCapture;
  TCaptureOptions& capture = result.Capture;
  TCaptureTarget& target = capture.Target;
  bool delayGiven = false;
  while (!args.AtEnd()) {
    const std::string option = args.Next();
    if (IsHelp(option)) {
      args.NoValue(option);
      return Command(TCommandKind::ckHelp);
    } else if (option == "--at") {
      SetTarget(target, TTargetKind::tkAt, option);
      target.At = ParsePoint(args.Value(option));
    } else if (option == "--window") {
      SetTarget(target, TTargetKind::tkWindow, option);
      target.WindowId = ParseWindowId(args.Value(option));
    } else if (option == "--active" || option == "--root" || option == "--pick") {
      args.NoValue(option);
      const TTargetKind kind = option == "--active" ? TTargetKind::tkActive
                               : option == "--root" ? TTargetKind::tkRoot
                                                    : TTargetKind::tkPick;
      SetTarget(target, kind, option);
    } else if (option == "--name") {
      SetTarget(target, TTargetKind::tkName, option);
      target.Name = args.Value(option);
    } else if (option == "--monitor") {
      SetTarget(target, TTargetKind::tkMonitor, option);
      target.Monitor = args.Value(option);
      if (target.Monitor.empty()) Usage(SMissingValue, {option});
    } else if (option == "--control") {
      if (target.Control) Usage(STwice, {option});
      target.Control = args.Value(option);
    } else if (option == "-o" || option == "--output") {
      if (!capture.OutputFile.empty()) Usage(STwice, {option});
      capture.OutputFile = args.Value(option);
      if (!IsImageFileName(capture.OutputFile)) Usage(SUnknownFormat, {capture.OutputFile});
      TOutputPattern{capture.OutputFile};  // its fields, checked now
    } else if (option == "--clipboard" || option == "--pointer" || option == "--quiet") {
      args.NoValue(option);
      bool& flag = option == "--clipboard" ? capture.Clipboard : option == "--pointer" ? capture.Pointer : capture.Quiet;
      if (flag) Usage(STwice, {option});
      flag = true;
    } else if (option == "--delay") {
      if (delayGiven) Usage(STwice, {option});
      delayGiven = true;
      capture.Delay = ParseDelay(args.Value(option));
    } else if (option.starts_with("-")) {
      Usage(SUnknownOption, {option});
    } else {
      Usage(SUnknownCommand, {"capture", option});
    }
  }
  if (target.Kind == TTargetKind::tkNone) Usage(SNoTarget, {});
  if (target.Control && target.Kind != TTargetKind::tkName) Usage(SControlWithoutName, {});
  return result;
}

TCommandLine ParseList(TArguments& args) {
  TCommandLine result;
  result.Kind = TCommandKind::ckList;
  while (!args.AtEnd()) {
    const std::string option = args.Next();
    args.NoValue(option);
    if (IsHelp(option)) return Command(TCommandKind::ckHelp);
    bool& flag = option == "--tree" ? result.List.Tree : result.List.Json;
    if (option != "--tree" && option != "--json") {
      if (option.starts_with("-")) Usage(SUnknownOption, {option});
      Usage(SUnknownCommand, {"list", option});
    }
    if (flag) Usage(STwice, {option});
    flag = true;
  }
  return result;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TArguments args(arguments);
  TCommandLine result;
  if (args.AtEnd()) return result;
  const std::string first = args.Next();
  if (first == "capture") return ParseCapture(args);
  if (first == "list") return ParseList(args);
  // The window, with at most one file; "--" ends the options.
  bool options = true;
  for (std::string argument = first;; argument = args.Next()) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.starts_with("-") && argument != "-") {
      args.NoValue(argument);
      if (IsHelp(argument)) return Command(TCommandKind::ckHelp);
      if (argument == "--version") return Command(TCommandKind::ckVersion);
      Usage(SUnknownOption, {argument});
    } else {
      if (!result.FileName.empty()) Usage(STwoFiles, {result.FileName, argument});
      result.FileName = argument;
    }
    if (args.AtEnd()) break;
  }
  return result;
}

std::string CommandLineUsage() {
  return "Usage: ostrane [FILE]                    open the window, showing FILE\n"
         "       ostrane capture TARGET [-o FILE] [--clipboard] [--pointer]\n"
         "                              [--delay SECONDS [--quiet]]\n"
         "       ostrane list [--tree] [--json]\n"
         "       ostrane --help | --version\n"
         "\n"
         "capture takes an image without showing a window. TARGET is one of\n"
         "  --at X,Y           what the capture button takes when released there:\n"
         "                     a control, a window with its frame, or the screen\n"
         "  --window ID        that window (ID decimal or 0x hexadecimal)\n"
         "  --active           the active window       --root   the whole screen\n"
         "  --pick             what the desktop's own picker chooses (through its portal)\n"
         "  --monitor N|NAME   the monitor, by its number in list or its name\n"
         "  --name PATTERN     the top-level window whose title matches\n"
         "  --name PATTERN --control TEXT  its control whose accessible name,\n"
         "                     role or window name matches TEXT\n"
         "  PATTERN and TEXT match whole texts, ignoring case: * any run, ? one\n"
         "  character, [a-z] one of a set.\n"
         "-o FILE writes .png, .jpg, .jpeg or .bmp by its extension, replacing a file\n"
         "of that name unasked; strftime fields (%Y-%m-%d_%H-%M-%S), %n (the first free\n"
         "number) and ~/ expand; no folder is created. --clipboard serves the image until\n"
         "another program takes it (with -o too); with neither, PNG goes to stdout.\n"
         "--pointer draws the pointer into the image when it lies inside. --delay\n"
         "counts down in a corner of the screen (not with --quiet); Escape cancels.\n"
         "list shows the monitors, then the top-level windows: id, rectangle, title;\n"
         "--tree adds their child windows and controls, --json writes JSON.\n"
         "On GNOME only --root and --pick work: its portal gives others no windows.\n"
         "Exit status: 0 done, 1 failed, 2 usage, 3 no window or several matched.\n"
         "OSTRANE_NO_ACCESSIBILITY=1 looks up no controls on the accessibility bus;\n"
         "OSTRANE_KEEP_ACCESSIBILITY=1 leaves the desktop's accessibility off.\n";
}
