#include "app/commandline/CaptureCommand.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <thread>

#include "app/commandline/ClipboardServer.h"
#include "app/commandline/CommandLineErrors.h"
#include "app/commandline/Commands.h"
#include "app/commandline/OutputPattern.h"
#include "app/commandline/TitlePattern.h"
#include "app/commandline/WindowList.h"
#include "capture/CaptureSteps.h"
#include "capture/PortalCapture.h"
#include "capture/WindowCopy.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Format.h"
#include "platform/base/StandardOutput.h"
#include "platform/base/Streams.h"
#include "platform/desktop/Countdown.h"
#include "platform/desktop/Desktop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngObject.h"

namespace {

using namespace CommandLineText;

// As the button, the copy waits for the desktop to repaint after raising
// the target, one timer period at most.
constexpr auto RepaintWait = std::chrono::milliseconds(100);
// The Save command's JPEG quality.
constexpr int32_t JpegQuality = 100;

std::string CandidateLines(const std::vector<TWindowInfo>& windows) {
  std::string lines;
  for (const TWindowInfo& window : windows) lines += "  " + WindowLine(window) + "\n";
  return lines;
}

std::string AllWindows() { return CandidateLines(ListTopLevelWindows(false)); }

// A top-level window is taken with the frame around it, as on the desktop.
HWND WithFrame(HWND window) { return GetTopLevelWindow(window) == window ? GetAncestor(window, GA_ROOT) : window; }

TWindowInfo SingleTitleMatch(const std::string& pattern) {
  TTitlePattern title(pattern);
  std::vector<TWindowInfo> windows = ListTopLevelWindows(false);
  std::vector<TWindowInfo> matches;
  for (const TWindowInfo& window : windows)
    if (title.Matches(window.Title)) matches.push_back(window);
  if (matches.empty()) throw ENoSingleMatch(Format(SNoTitleMatch, {pattern}), CandidateLines(windows));
  if (matches.size() > 1)
    throw ENoSingleMatch(Format(SManyTitlesMatch, {matches.size(), pattern}), CandidateLines(matches));
  return matches.front();
}

// A control of a window, as --control finds it: a native child window by
// its name, or an accessible control by its name or role.
struct TControlMatch {
  HWND Handle;
  RECT Rect;
  std::string Line;
};

void CollectChildMatches(const std::vector<TWindowInfo>& children, const TTitlePattern& pattern,
                         std::vector<TControlMatch>& matches) {
  for (const TWindowInfo& child : children) {
    if (pattern.Matches(child.Title)) matches.push_back({child.Handle, child.Rect, WindowLine(child)});
    CollectChildMatches(child.Children, pattern, matches);
  }
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A control that is also a native child window (same rectangle, already
// found by its name) counts once.
void CollectControlMatches(const std::vector<TControlInfo>& controls, const TTitlePattern& pattern,
                           std::vector<TControlMatch>& matches, size_t natives) {
  for (const TControlInfo& control : controls) {
    bool known = false;
    for (size_t i = 0; i < natives; ++i) known = known || SameRect(matches[i].Rect, control.Rect);
    if (!known && (pattern.Matches(control.Name) || pattern.Matches(control.Role)))
      matches.push_back({control.Handle, control.Rect, ControlLine(control)});
    CollectControlMatches(control.Children, pattern, matches, natives);
  }
}

std::vector<TControlMatch> ControlMatches(HWND window, const TTitlePattern& pattern) {
  std::vector<TControlMatch> matches;
  CollectChildMatches(ListChildWindows(window), pattern, matches);
  CollectControlMatches(ListAccessibleControls(window), pattern, matches, matches.size());
  return matches;
}

std::string ControlLines(const std::vector<TControlMatch>& matches) {
  std::string lines;
  for (const TControlMatch& match : matches) lines += "  " + match.Line + "\n";
  return lines;
}

HWND FindControl(const TWindowInfo& window, const std::string& text) {
  std::vector<TControlMatch> matches = ControlMatches(window.Handle, TTitlePattern(text));
  if (matches.empty())
    throw ENoSingleMatch(Format(SNoControlMatch, {window.Title, text}),
                         ControlLines(ControlMatches(window.Handle, TTitlePattern("*"))));
  if (matches.size() > 1)
    throw ENoSingleMatch(Format(SManyControlsMatch, {matches.size(), window.Title, text}), ControlLines(matches));
  return matches.front().Handle;
}

std::string MonitorLines(const std::vector<TMonitorInfo>& monitors) {
  std::string lines;
  for (size_t i = 0; i < monitors.size(); ++i) lines += "  " + MonitorLine(i + 1, monitors[i]) + "\n";
  return lines;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// By its number in list's order, or by its name.
HWND FindMonitor(const std::string& text) {
  std::vector<TMonitorInfo> monitors = GetMonitors();
  const bool number = text.find_first_not_of("0123456789") == std::string::npos && text.size() < 6;
  for (size_t i = 0; i < monitors.size(); ++i)
    if (number ? std::stoul(text) == i + 1 : SameNameIgnoringCase(monitors[i].Name, text)) return monitors[i].Handle;
  throw ENoSingleMatch(Format(SNoMonitor, {text}), MonitorLines(monitors));
}

HWND FindTarget(const TCaptureTarget& target) {
  switch (target.Kind) {
    case TTargetKind::tkRoot:
      return GetDesktopWindow();
    case TTargetKind::tkAt: {
      RECT screen{};
      GetWindowRect(GetDesktopWindow(), &screen);
      const POINT p = target.At;
      if (p.x < screen.left || p.y < screen.top || p.x >= screen.right || p.y >= screen.bottom)
        throw ENoSingleMatch(Format(SNoWindowAt, {std::to_string(p.x) + "," + std::to_string(p.y), RectText(screen)}),
                             "");
      return WindowFromPoint(p);
    }
    case TTargetKind::tkWindow: {
      HWND window(target.WindowId);
      if (!IsWindow(window)) throw ENoSingleMatch(Format(SNoWindowId, {WindowIdText(window)}), AllWindows());
      return WithFrame(window);
    }
    case TTargetKind::tkActive: {
      HWND window = GetForegroundWindow();
      if (!window) throw ENoSingleMatch(SNoActiveWindow, AllWindows());
      return WithFrame(window);
    }
    case TTargetKind::tkName: {
      TWindowInfo window = SingleTitleMatch(target.Name);
      if (target.Control) return FindControl(window, *target.Control);
      return WithFrame(window.Handle);
    }
    case TTargetKind::tkMonitor:
      return FindMonitor(target.Monitor);
    case TTargetKind::tkPick:
    case TTargetKind::tkNone:
      break;
  }
  throw ECommandLineError(SNoTarget);
}

// The capture steps with no window of our own to hide, the wait for the
// settled screen a sleep.
void Capture(HWND target, TBitmap& bitmap, bool withPointer) {
  auto sleepUntilSettled = [](TScreenSettling* settling) { SleepUntilSettled(settling, RepaintWait); };
  if (!CaptureWindowImage(target, bitmap, withPointer, TOwnWindow{}, sleepUntilSettled))
    throw ECaptureError(Format(SWindowGone, {WindowIdText(target)}));
}

// The desktop's picker works through the portal wherever there is one; on
// a desktop that gives pixels only through it, so does the whole screen.
bool ThroughPortal(const TCaptureOptions& options) {
  const TTargetKind kind = options.Target.Kind;
  const bool portalOnly = DesktopOnlyThroughPortal();
  if (portalOnly && kind != TTargetKind::tkRoot && kind != TTargetKind::tkPick)
    throw ECaptureError(Format(SPortalOnlyTarget, {TargetOption(kind)}));
  const bool through = kind == TTargetKind::tkPick || (portalOnly && kind == TTargetKind::tkRoot);
  if (through && options.Pointer) throw ECaptureError(SPortalNoPointer);
  return through;
}

void CaptureThroughPortal(bool interactive, TBitmap& bitmap) {
  const std::chrono::milliseconds wait = PortalWait();
  TPortalCapture capture(interactive, wait);
  // The request ends itself at its bound; this wait only backs that up.
  capture.WaitFor(wait + std::chrono::seconds(5));
  if (!capture.TakeInto(bitmap)) throw ECaptureError(SPickCancelled);
}

// A file reserved under a counter is removed again when the write fails.
void SaveCapture(const TBitmap& bitmap, const TOutputPattern& pattern, const std::tm& time) {
  const std::string file = ReserveOutputFile(pattern, time);
  TPicture picture;
  picture.Bitmap().CopyFrom(&bitmap);
  try {
    SavePictureAs(picture, file, JpegQuality);
  } catch (...) {
    if (pattern.HasCounter()) RemoveFile(file);
    throw;
  }
}

void WritePngToStandardOutput(const TBitmap& bitmap) {
  TPNGObject png;
  png.CopyFrom(&bitmap);
  TMemoryStream stream;
  png.WriteToStream(stream);
  WriteStandardOutput(stream.Bytes());
}

}  // namespace

int RunCaptureCommand(const TCaptureOptions& options) {
  if (options.ToStandardOutput() && StandardOutputIsTerminal()) throw ECommandLineError(SOutputIsTerminal);
  RequireDisplay();
  const bool throughPortal = ThroughPortal(options);
  if (options.Delay.count() > 0 && !TCountdown(options.Delay, !options.Quiet).Wait()) throw ECaptureError(SCancelled);
  TBitmap bitmap;
  if (throughPortal)
    CaptureThroughPortal(options.Target.Kind == TTargetKind::tkPick, bitmap);
  else
    Capture(FindTarget(options.Target), bitmap, options.Pointer);
  const std::time_t capturedAt = std::time(nullptr);
  if (bitmap.Empty()) throw ECaptureError(SNothingCaptured);
  if (!options.OutputFile.empty()) SaveCapture(bitmap, TOutputPattern(options.OutputFile), LocalTime(capturedAt));
  if (options.ToStandardOutput()) WritePngToStandardOutput(bitmap);
  if (options.Clipboard) ServeClipboardInBackground(bitmap);
  return ExitDone;
}
