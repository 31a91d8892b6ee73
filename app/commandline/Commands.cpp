#include "app/commandline/Commands.h"

#include <new>

#include "about/nbFileVersionInfo.h"
#include "app/commandline/CaptureCommand.h"
#include "app/commandline/CommandLineErrors.h"
#include "app/commandline/ListCommand.h"
#include "platform/base/Format.h"
#include "platform/base/StandardOutput.h"
#include "platform/controls/DisplayAvailable.h"
#include "platform/desktop/Desktop.h"
#include "platform/controls/Forms.h"

namespace {

void WriteError(const std::string& text) { WriteStandardErrorBytes(text.data(), text.size()); }

void Report(const std::string& text) { WriteError("ostrane: " + text + "\n"); }

void ReportUsage(const std::string& message) {
  Report(message);
  WriteError(CommandLineUsage());
}

// The product's name and version from the executable's version resource,
// then its description and copyright line.
std::string VersionText() {
  const Tnb_File_Version_Info& info = GetVersionInfo();
  std::string name = info.ProductName();
  if (!info.FileVersion().empty()) name += (name.empty() ? "" : " ") + info.FileVersion();
  std::string text;
  for (const std::string& line : {name, info.FileDescription(), info.LegalCopyright()})
    if (!line.empty()) text += line + "\n";
  return text;
}

int Run(const TCommandLine& commandLine) {
  switch (commandLine.Kind) {
    case TCommandKind::ckHelp:
      WriteStandardOutput(CommandLineUsage());
      return ExitDone;
    case TCommandKind::ckVersion:
      WriteStandardOutput(VersionText());
      return ExitDone;
    case TCommandKind::ckCapture:
      return RunCaptureCommand(commandLine.Capture);
    case TCommandKind::ckList:
      return RunListCommand(commandLine.List);
    case TCommandKind::ckWindow:
      break;
  }
  return ExitUsage;
}

}  // namespace

std::optional<TCommandLine> ReadCommandLine(const std::vector<std::string>& arguments) {
  try {
    return ParseCommandLine(arguments);
  } catch (const ECommandLineError& error) {
    ReportUsage(error.Message());
    return std::nullopt;
  }
}

int RunCommand(const TCommandLine& commandLine) {
  try {
    return Run(commandLine);
  } catch (const ECommandLineError& error) {
    ReportUsage(error.Message());
    return ExitUsage;
  } catch (const ENoSingleMatch& error) {
    Report(error.Message());
    if (!error.Candidates().empty())
      WriteError(std::string(CommandLineText::SCandidates) + "\n" + error.Candidates());
    return ExitNoMatch;
  } catch (const Exception& error) {
    Report(ExceptionDisplayText(error.Message()));
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    Report(ExceptionDisplayText(RtlText::SOutOfMemory));
    return ExitFailed;
  }
}

void RequireDisplay() {
  if (DisplayAvailable() || DesktopReachable()) return;
  const std::string name = DisplayName();
  throw ECaptureError(
      Format(CommandLineText::SNoDisplay, {name.empty() ? "one (DISPLAY is not set)" : ("display \"" + name + "\"")}));
}

void WriteStandardOutput(const std::string& text) { WriteStandardOutputBytes(text.data(), text.size()); }

void WriteStandardOutput(const std::vector<uint8_t>& bytes) { WriteStandardOutputBytes(bytes.data(), bytes.size()); }
