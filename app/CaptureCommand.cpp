#include "app/CaptureCommand.h"

#include <unistd.h>

#include <thread>

#include "app/ClipboardServer.h"
#include "app/CommandLineErrors.h"
#include "app/Commands.h"
#include "app/TitlePattern.h"
#include "app/WindowList.h"
#include "capture/WindowCopy.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"
#include "platform/desktop/Desktop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngObject.h"

namespace {

using namespace CommandLineText;

// The button lets the desktop repaint for one timer period after raising
// the target.
constexpr auto RepaintWait = std::chrono::milliseconds(100);
// The Save command's JPEG quality.
constexpr int32_t JpegQuality = 100;

// What to copy: a window's rectangle, or a rectangle of the screen.
struct TCaptureSource {
  explicit TCaptureSource(HWND window) : Window(window) {}
  explicit TCaptureSource(const RECT& rect) : ScreenRect(rect) {}
  HWND Window;
  std::optional<RECT> ScreenRect;
};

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

// Native child windows by name, depth first.
void CollectChildMatches(const std::vector<TWindowInfo>& children, const TTitlePattern& pattern,
                         std::vector<TWindowInfo>& matches) {
  for (const TWindowInfo& child : children) {
    if (pattern.Matches(child.Title)) matches.push_back(child);
    CollectChildMatches(child.Children, pattern, matches);
  }
}

TCaptureSource FindControl(const TWindowInfo& window, const std::string& text) {
  TTitlePattern pattern(text);
  std::vector<TWindowInfo> children = ListChildWindows(window.Handle);
  std::vector<TWindowInfo> matches;
  CollectChildMatches(children, pattern, matches);
  if (matches.empty()) {
    std::vector<TWindowInfo> all;
    CollectChildMatches(children, TTitlePattern("*"), all);
    throw ENoSingleMatch(Format(SNoControlMatch, {window.Title, text}), CandidateLines(all));
  }
  if (matches.size() > 1)
    throw ENoSingleMatch(Format(SManyControlsMatch, {matches.size(), window.Title, text}), CandidateLines(matches));
  return TCaptureSource(matches.front().Handle);
}

TCaptureSource FindTarget(const TCaptureTarget& target) {
  switch (target.Kind) {
    case TTargetKind::tkRoot:
      return TCaptureSource(GetDesktopWindow());
    case TTargetKind::tkAt: {
      RECT screen{};
      GetWindowRect(GetDesktopWindow(), &screen);
      const POINT p = target.At;
      if (p.x < screen.left || p.y < screen.top || p.x >= screen.right || p.y >= screen.bottom)
        throw ENoSingleMatch(Format(SNoWindowAt, {std::to_string(p.x) + "," + std::to_string(p.y), RectText(screen)}),
                             "");
      return TCaptureSource(WindowFromPoint(p));
    }
    case TTargetKind::tkWindow: {
      HWND window(target.WindowId);
      if (!IsWindow(window)) throw ENoSingleMatch(Format(SNoWindowId, {WindowIdText(window)}), AllWindows());
      return TCaptureSource(WithFrame(window));
    }
    case TTargetKind::tkActive: {
      HWND window = GetForegroundWindow();
      if (!window) throw ENoSingleMatch(SNoActiveWindow, AllWindows());
      return TCaptureSource(WithFrame(window));
    }
    case TTargetKind::tkName: {
      TWindowInfo window = SingleTitleMatch(target.Name);
      if (target.Control) return FindControl(window, *target.Control);
      return TCaptureSource(WithFrame(window.Handle));
    }
    case TTargetKind::tkNone:
      break;
  }
  throw ECommandLineError(SNoTarget);
}

// The button's steps without its form: the rectangle, the target brought
// forward, a pause for the desktop to repaint, the copy.
void Capture(const TCaptureSource& source, TBitmap& bitmap) {
  if (source.ScreenRect) {
    CaptureScreenRect(*source.ScreenRect, bitmap);
    return;
  }
  if (!PrepareCaptureBitmap(source.Window, bitmap))
    throw ECaptureError(Format(SWindowGone, {WindowIdText(source.Window)}));
  SetForegroundWindow(source.Window);
  BringWindowToTop(source.Window);
  BringWindowToTop(source.Window);
  std::this_thread::sleep_for(RepaintWait);
  CopyWindowPixels(source.Window, bitmap);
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
  if (options.ToStandardOutput() && ::isatty(STDOUT_FILENO)) throw ECommandLineError(SOutputIsTerminal);
  RequireDisplay();
  if (options.Delay.count() > 0) std::this_thread::sleep_for(options.Delay);
  TBitmap bitmap;
  Capture(FindTarget(options.Target), bitmap);
  if (bitmap.Empty()) throw ECaptureError(SNothingCaptured);
  if (!options.OutputFile.empty()) {
    TPicture picture;
    picture.Bitmap().CopyFrom(&bitmap);
    SavePictureAs(picture, options.OutputFile, JpegQuality);
  }
  if (options.ToStandardOutput()) WritePngToStandardOutput(bitmap);
  if (options.Clipboard) ServeClipboardInBackground(bitmap);
  return ExitDone;
}
