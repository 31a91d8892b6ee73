#include "capture/PortalCapture.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeExit.h"
#include "png/PngObject.h"

namespace {

// File times may be coarser than the clock, or a little behind it.
constexpr auto FileTimeSlack = std::chrono::seconds(2);

void RemoveIfWrittenSince(const std::string& fileName, std::filesystem::file_time_type since) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(fileName, error);
  if (!error && written >= since - FileTimeSlack && std::filesystem::is_regular_file(fileName, error))
    RemoveFile(fileName);
}

}  // namespace

TPortalCapture::TPortalCapture(bool interactive, std::chrono::milliseconds wait)
    : FStarted(std::filesystem::file_time_type::clock::now()), FRequest(StartPortalScreenshot(interactive, wait)) {
  if (!FRequest) throw EPortalError(PortalText::SNotOnThisSystem);
}

bool TPortalCapture::Done() const { return FRequest->Outcome() != TPortalOutcome::poPending; }

bool TPortalCapture::WaitFor(std::chrono::milliseconds time) {
  return FRequest->WaitFor(time) != TPortalOutcome::poPending;
}

void TPortalCapture::Cancel() { FRequest->Cancel(); }

bool TPortalCapture::TakeInto(TBitmap& bitmap) {
  switch (FRequest->Outcome()) {
    case TPortalOutcome::poTaken:
      ReadPortalFile(FRequest->FileName(), bitmap, FStarted);
      return true;
    case TPortalOutcome::poCancelled:
      return false;
    case TPortalOutcome::poFailed:
      throw EPortalError(FRequest->Error());
    case TPortalOutcome::poPending:
      break;
  }
  throw EPortalError(PortalText::SFailed);
}

void ReadPortalFile(const std::string& fileName, TBitmap& bitmap, std::filesystem::file_time_type writtenSince) {
  TScopeExit remove([&] { RemoveIfWrittenSince(fileName, writtenSince); });
  TPNGObject png;
  try {
    png.LoadFromFile(fileName);
    if (!png.HasHeader() || png.Width() < 1 || png.Height() < 1) throw EPortalError(PortalText::SFailed);
  } catch (const Exception& error) {
    throw EPortalError(Format(PortalCaptureText::SDamaged, {fileName, error.Message()}));
  }
  bitmap.NewImageForDrawing(png.Width(), png.Height());
  bitmap.Canvas().FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
  bitmap.Canvas().Draw(0, 0, png);
}
