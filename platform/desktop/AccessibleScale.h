#pragma once
// How the rectangles a program reports on an accessibility bus map to the
// screen. A program its toolkit scales (GTK's GDK_SCALE, Qt by the screen's
// dpi or QT_SCALE_FACTOR) reports them in its own logical pixels; the
// factor shows in its top-level's size against its window on the screen,
// and one point of the program's known on the screen gives the offset.
// Free of the accessibility library's headers, so that every backend
// reading a bus, and the tests, can use it.

#include <optional>

#include "platform/gdi/Gdi.h"

struct TAccessibleScale {
  double Factor = 1;
  // The program's point that lies at Screen on the screen.
  POINT Logical{};
  POINT Screen{};

  bool IsIdentity() const { return Factor == 1 && Logical == Screen; }
  RECT ToScreen(const RECT& logical) const;
  // The program's point for a point of the screen, for asking it what lies there.
  POINT ToLogical(POINT screen) const;
};

// The common factor (1, 1.25, 1.5 ... 4) by which the reported size gives
// the size on the screen, when width and height agree on it.
std::optional<double> ScaleFactorBetween(const RECT& reported, const RECT& onScreen);
// How far the reported rectangle scaled by the factor lies from the
// rectangle on the screen, summed over the four sides; a program places
// its logical pixels from the screen's origin.
long ScaledDistance(const RECT& reported, const RECT& onScreen, double factor);

// How a top-level's reported extents match its window on the screen.
struct TAccessibleMatch {
  long Distance = 0;
  double Factor = 1;
  RECT Matched{};  // the client or the frame rectangle it matched
  // Reported relative to the window's inside: the toolkit cannot tell
  // where its windows are on the screen (GTK 4).
  bool Relative = false;
};
// The closest reading of the extents within the tolerance: on the screen
// against the client or the frame rectangle, at factor 1, at the factor
// known from before or at the one the sizes give; failing those, relative
// to the client window. Factor 1 and the screen win a tie.
std::optional<TAccessibleMatch> MatchReportedTopLevel(const RECT& reported, const RECT& client, const RECT& frame,
                                                      std::optional<double> knownFactor, long tolerance);
