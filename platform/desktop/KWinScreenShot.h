#pragma once
// Pixels of the screen through KWin's screenshot interface on the session
// bus. KWin answers only programs whose installed desktop entry names
// their executable and allows them the interface; it writes the pixels
// into a pipe after its reply.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

class TDBusConnection;
class TDBusValue;

// What KWin's reply says of the image it writes.
struct TKWinImageFormat {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  double Scale = 1;  // device pixels per logical one

  // Nothing when the reply is no raw image of 32-bit pixels of a size up
  // to MaxSide on each side and a stride that holds a row.
  static std::optional<TKWinImageFormat> FromReply(const TDBusValue& results);
  size_t Bytes() const { return size_t(Stride) * size_t(Height); }
  // Whether the size is what a logical area of that size gives at the
  // scale, give or take the rounding of each side.
  bool Fits(const RECT& area) const;
};

class TKWinScreenShot {
 public:
  static constexpr int MaxSide = 32768;
  static constexpr std::chrono::milliseconds ReplyWait{3000};
  static constexpr std::chrono::milliseconds PixelWait{3000};

  explicit TKWinScreenShot(std::shared_ptr<TDBusConnection> bus) : FBus(std::move(bus)) {}

  // What KWin says of a call, and its pixels: rows of Stride bytes of
  // blue, green, red and alpha.
  struct TImage {
    TKWinImageFormat Format;
    std::vector<uint8_t> Pixels;
  };
  enum class TOutcome { koDone, koRefused, koFailed };

  // The rectangle of the screen in logical coordinates, in device pixels.
  TOutcome CaptureArea(const RECT& area, TImage& image);

 private:
  std::shared_ptr<TDBusConnection> FBus;
};

// Reads exactly bytes from the descriptor until the deadline; false on an
// early end, an error or the deadline.
bool ReadAllBefore(int fd, uint8_t* target, size_t bytes, std::chrono::steady_clock::time_point deadline);
