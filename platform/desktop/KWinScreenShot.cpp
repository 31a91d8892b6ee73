#include "platform/desktop/KWinScreenShot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/desktop/DBusClient.h"

namespace {

// QImage's 32-bit formats (RGB32, ARGB32, ARGB32_Premultiplied): native
// 0xAARRGGBB words, on this machine blue first.
bool IsWordFormat(int64_t format) { return format >= 4 && format <= 6; }

class TPipe {
 public:
  TPipe() {
    if (::pipe2(FEnds, O_CLOEXEC) != 0) FEnds[0] = FEnds[1] = -1;
  }
  ~TPipe() {
    CloseWriteEnd();
    if (FEnds[0] >= 0) ::close(FEnds[0]);
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  bool Ok() const { return FEnds[0] >= 0; }
  int ReadEnd() const { return FEnds[0]; }
  int WriteEnd() const { return FEnds[1]; }
  void CloseWriteEnd() {
    if (FEnds[1] >= 0) ::close(FEnds[1]);
    FEnds[1] = -1;
  }

 private:
  int FEnds[2];
};

}  // namespace

std::optional<TKWinImageFormat> TKWinImageFormat::FromReply(const TDBusValue& results) {
  auto integer = [&](const char* key) -> std::optional<int64_t> {
    const TDBusValue* value = results.Field(key);
    return value ? value->Integer() : std::nullopt;
  };
  const TDBusValue* type = results.Field("type");
  auto width = integer("width"), height = integer("height"), stride = integer("stride"), format = integer("format");
  if (!type || !type->Text() || *type->Text() != "raw" || !width || !height || !stride || !format) return std::nullopt;
  if (!IsWordFormat(*format) || *width <= 0 || *height <= 0 || *width > TKWinScreenShot::MaxSide ||
      *height > TKWinScreenShot::MaxSide || *stride < *width * 4 || *stride > *width * 4 + 64)
    return std::nullopt;
  TKWinImageFormat image;
  image.Width = int(*width);
  image.Height = int(*height);
  image.Stride = int(*stride);
  const TDBusValue* scale = results.Field("scale");
  auto number = scale ? scale->Number() : std::nullopt;
  image.Scale = number && *number >= 1 && *number <= 8 ? *number : 1;
  return image;
}

bool TKWinImageFormat::Fits(const RECT& area) const {
  auto fits = [&](int side, int logical) { return std::abs(side - logical * Scale) <= 1 + Scale; };
  return fits(Width, area.right - area.left) && fits(Height, area.bottom - area.top);
}

bool ReadAllBefore(int fd, uint8_t* target, size_t bytes, std::chrono::steady_clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = ::read(fd, target + done, bytes - done);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

TKWinScreenShot::TOutcome TKWinScreenShot::CaptureArea(const RECT& area, TImage& image) {
  TPipe pipe;
  if (!pipe.Ok() || area.right <= area.left || area.bottom <= area.top) return TOutcome::koFailed;
  TDBusCall call{"org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea", {}};
  call.Arguments.Int32(area.left)
      .Int32(area.top)
      .UInt32(uint32_t(area.right - area.left))
      .UInt32(uint32_t(area.bottom - area.top))
      .Options({{"native-resolution", true}, {"include-cursor", false}, {"include-decoration", true}})
      .UnixFd(pipe.WriteEnd());
  TDBusReply reply = FBus->Call(call, int(ReplyWait.count()));
  // The message holds its own copy; an end left open here would keep the
  // read from ever seeing the end of a short write.
  pipe.CloseWriteEnd();
  if (!reply.Ok)
    return reply.ErrorName == "org.kde.KWin.ScreenShot2.Error.NoAuthorized" ? TOutcome::koRefused : TOutcome::koFailed;
  if (reply.Values.empty()) return TOutcome::koFailed;
  auto format = TKWinImageFormat::FromReply(reply.Values[0]);
  if (!format || !format->Fits(area)) return TOutcome::koFailed;
  image.Format = *format;
  image.Pixels.resize(format->Bytes());
  if (!ReadAllBefore(pipe.ReadEnd(), image.Pixels.data(), image.Pixels.size(),
                     std::chrono::steady_clock::now() + PixelWait))
    return TOutcome::koFailed;
  return TOutcome::koDone;
}
