#include "platform/desktop/AccessibleScale.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double FactorStep = 0.25;
constexpr double MaxFactor = 4;
// The ratios of width and height may miss the factor by this much: a
// toolkit rounds sizes, and a frame's border does not scale.
constexpr double RatioSlack = 0.06;

LONG Scaled(LONG value, double factor) { return static_cast<LONG>(std::lround(value * factor)); }

}  // namespace

RECT TAccessibleScale::ToScreen(const RECT& logical) const {
  if (Factor == 1 && Logical == Screen) return logical;
  const LONG left = Screen.x + Scaled(logical.left - Logical.x, Factor);
  const LONG top = Screen.y + Scaled(logical.top - Logical.y, Factor);
  return RECT{left, top, left + Scaled(logical.right - logical.left, Factor),
              top + Scaled(logical.bottom - logical.top, Factor)};
}

POINT TAccessibleScale::ToLogical(POINT screen) const {
  if (Factor == 1 && Logical == Screen) return screen;
  return POINT{Logical.x + static_cast<LONG>(std::floor((screen.x - Screen.x) / Factor)),
               Logical.y + static_cast<LONG>(std::floor((screen.y - Screen.y) / Factor))};
}

std::optional<double> ScaleFactorBetween(const RECT& reported, const RECT& onScreen) {
  const double width = reported.right - reported.left, height = reported.bottom - reported.top;
  if (width < 1 || height < 1) return std::nullopt;
  const double ratioX = (onScreen.right - onScreen.left) / width, ratioY = (onScreen.bottom - onScreen.top) / height;
  const double factor = std::round((ratioX + ratioY) / 2 / FactorStep) * FactorStep;
  if (factor < 1 || factor > MaxFactor) return std::nullopt;
  if (std::abs(ratioX - factor) > RatioSlack * factor || std::abs(ratioY - factor) > RatioSlack * factor)
    return std::nullopt;
  return factor;
}

long ScaledDistance(const RECT& reported, const RECT& onScreen, double factor) {
  const LONG left = Scaled(reported.left, factor), top = Scaled(reported.top, factor);
  const LONG right = left + Scaled(reported.right - reported.left, factor);
  const LONG bottom = top + Scaled(reported.bottom - reported.top, factor);
  return std::labs(long(left) - onScreen.left) + std::labs(long(top) - onScreen.top) +
         std::labs(long(right) - onScreen.right) + std::labs(long(bottom) - onScreen.bottom);
}
