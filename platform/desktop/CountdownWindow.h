#pragma once
// Internal to the countdown: what its thread shares with the caller, how
// its plate and digits are drawn (seven segments, the same on every system
// and needing no font), and the window of each system that shows them. No
// platform type, so it meets the system's own headers.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

struct TCountdownState {
  std::chrono::steady_clock::time_point End;
  bool Shown = true;
  std::atomic<bool> Stop{false}, Finished{false}, Cancelled{false};
  int SecondsLeft() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
    return int((left.count() + 999) / 1000);
  }
};

// Shows the seconds left until the end, Stop or Escape (which sets
// Cancelled), then removes its window from the screen and sets Finished.
void RunCountdownWindow(TCountdownState& state);

namespace CountdownDigits {

inline constexpr int Margin = 24, Segment = 28, Stroke = 6, DigitGap = 10, Padding = 14;
inline constexpr unsigned long Plate = 0x202020, Lit = 0xFFD200;  // 0xRRGGBB

struct TBlock {
  int Left, Top, Right, Bottom;
};

inline int DigitWidth() { return Segment + 2 * Stroke; }
inline int PlateWidth(int number) {
  const int digits = int(std::to_string(number).size());
  return 2 * Padding + digits * DigitWidth() + (digits - 1) * DigitGap;
}
inline int PlateHeight() { return 2 * Padding + 2 * Segment + 3 * Stroke; }

// The lit segments of the number, in the plate's coordinates.
inline std::vector<TBlock> LitSegments(int number) {
  // Segments a to g of each digit, as bits 0 to 6.
  static constexpr unsigned char kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int s = Segment, t = Stroke;
  const std::string text = std::to_string(number);
  std::vector<TBlock> lit;
  for (size_t i = 0; i < text.size(); ++i) {
    const int x = Padding + int(i) * (DigitWidth() + DigitGap), y = Padding;
    const TBlock segments[7] = {{x + t, y, x + t + s, y + t},
                                {x + t + s, y + t, x + 2 * t + s, y + t + s},
                                {x + t + s, y + 2 * t + s, x + 2 * t + s, y + 2 * t + 2 * s},
                                {x + t, y + 2 * t + 2 * s, x + t + s, y + 3 * t + 2 * s},
                                {x, y + 2 * t + s, x + t, y + 2 * t + 2 * s},
                                {x, y + t, x + t, y + t + s},
                                {x + t, y + t + s, x + t + s, y + 2 * t + s}};
    for (int k = 0; k < 7; ++k)
      if (kDigits[text[i] - '0'] & (1 << k)) lit.push_back(segments[k]);
  }
  return lit;
}

}  // namespace CountdownDigits
