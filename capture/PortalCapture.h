#pragma once
// A capture through the desktop portal (GNOME's only way): the request
// started, its outcome awaited by the caller, the portal's PNG file read
// with the program's own codec into the bitmap and then removed, since
// the person asked for an image, not for a file in their pictures folder.
// Only a file written since the request began is removed: a portal that
// named an older one would not cost the person a file of theirs.

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/desktop/PortalScreenshot.h"
#include "platform/graphics/Bitmap.h"

namespace PortalCaptureText {
inline constexpr const char* SDamaged = "the desktop portal's screenshot %s could not be read: %s";
}

class TPortalCapture {
 public:
  // Starts the request; EPortalError where the system has no portal.
  TPortalCapture(bool interactive, std::chrono::milliseconds wait);
  TPortalCapture(const TPortalCapture&) = delete;
  TPortalCapture& operator=(const TPortalCapture&) = delete;

  // Whether the portal has answered (or the wait ended); never waits.
  bool Done() const;
  // Waits at most that long; true when done.
  bool WaitFor(std::chrono::milliseconds time);
  void Cancel();
  // Once done: true with the image in the bitmap, false when cancelled;
  // EPortalError when the portal failed or its file could not be read.
  bool TakeInto(TBitmap& bitmap);

 private:
  std::filesystem::file_time_type FStarted;
  std::unique_ptr<TPortalScreenshot> FRequest;
};

// Reads the portal's file into the bitmap and removes it when it was
// written since then, also when it cannot be read (EPortalError then).
void ReadPortalFile(const std::string& fileName, TBitmap& bitmap, std::filesystem::file_time_type writtenSince);
