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

long Distance(const RECT& a, const RECT& b) {
  return std::labs(long(a.left) - b.left) + std::labs(long(a.top) - b.top) + std::labs(long(a.right) - b.right) +
         std::labs(long(a.bottom) - b.bottom);
}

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
  return Distance(RECT{left, top, left + Scaled(reported.right - reported.left, factor),
                       top + Scaled(reported.bottom - reported.top, factor)},
                  onScreen);
}

std::optional<TAccessibleMatch> MatchReportedTopLevel(const RECT& reported, const RECT& client, const RECT& frame,
                                                      std::optional<double> knownFactor, long tolerance) {
  std::optional<TAccessibleMatch> best;
  auto consider = [&](const TAccessibleMatch& match) {
    if (match.Distance <= tolerance && (!best || match.Distance < best->Distance)) best = match;
  };
  for (const RECT& onScreen : {client, frame}) {
    for (const auto& factor : {std::optional(1.0), knownFactor, ScaleFactorBetween(reported, onScreen)}) {
      if (factor) consider({ScaledDistance(reported, onScreen, *factor), *factor, onScreen, false});
    }
  }
  if (best) return best;
  for (const auto& factor : {std::optional(1.0), knownFactor, ScaleFactorBetween(reported, client)}) {
    if (!factor) continue;
    // The window's inside is where the program's origin is.
    const TAccessibleScale scale{*factor, POINT{0, 0}, POINT{client.left, client.top}};
    consider({Distance(scale.ToScreen(reported), client), *factor, client, true});
  }
  return best;
}
