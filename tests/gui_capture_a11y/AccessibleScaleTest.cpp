// The scale of a program's reported extents, found from its top-level
// against its window and applied to its controls.
#include <gtest/gtest.h>

#include "platform/desktop/AccessibleScale.h"

namespace {

TEST(AccessibleScale, TheFactorComesFromTheSizes) {
  const struct {
    const char* What;
    RECT Reported, OnScreen;
    std::optional<double> Factor;
  } cases[] = {
      {"unscaled", {10, 10, 530, 370}, {10, 10, 530, 370}, 1.0},
      {"twice", {100, 116, 620, 476}, {201, 232, 1241, 952}, 2.0},
      {"a frame at twice, its border unscaled", {100, 100, 621, 477}, {200, 200, 1242, 953}, 2.0},
      {"one and a half", {0, 0, 520, 360}, {0, 0, 780, 540}, 1.5},
      {"one and a quarter, rounded", {0, 0, 521, 361}, {0, 0, 651, 451}, 1.25},
      {"three", {0, 0, 520, 360}, {0, 0, 1560, 1080}, 3.0},
      {"width and height disagree", {0, 0, 520, 360}, {0, 0, 1040, 360}, std::nullopt},
      {"smaller on the screen", {0, 0, 520, 360}, {0, 0, 260, 180}, std::nullopt},
      {"empty report", {0, 0, 0, 360}, {0, 0, 520, 360}, std::nullopt},
      {"beyond four", {0, 0, 100, 100}, {0, 0, 800, 800}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleFactorBetween(c.Reported, c.OnScreen), c.Factor) << c.What;
}

TEST(AccessibleScale, ExtentsMapFromTheAnchorAndRoundAsToolkitsDo) {
  // The program's (100, 116) is the screen's (201, 232): its window's origin
  // in logical pixels is rounded down, its children follow that origin.
  const TAccessibleScale twice{2, POINT{100, 116}, POINT{201, 232}};
  EXPECT_EQ(twice.ToScreen(RECT{120, 136, 260, 178}), (RECT{241, 272, 521, 356}));
  EXPECT_EQ(twice.ToLogical(POINT{241, 272}), (POINT{120, 136}));
  EXPECT_EQ(twice.ToLogical(POINT{242, 273}), (POINT{120, 136}));
  EXPECT_EQ(twice.ToLogical(POINT{200, 231}), (POINT{99, 115})) << "left of the anchor rounds down";
  const TAccessibleScale oneAndHalf{1.5, POINT{500, 200}, POINT{750, 300}};
  EXPECT_EQ(oneAndHalf.ToScreen(RECT{520, 220, 579, 238}), (RECT{780, 330, 869, 357}));
  const TAccessibleScale unscaled;
  EXPECT_TRUE(unscaled.IsIdentity());
  EXPECT_EQ(unscaled.ToScreen(RECT{-5, 7, 30, 40}), (RECT{-5, 7, 30, 40}));
}

TEST(AccessibleScale, TheDistanceIsTakenAtTheFactor) {
  EXPECT_EQ(ScaledDistance(RECT{901, 116, 1421, 476}, RECT{1801, 232, 2841, 952}, 2), 2);
  EXPECT_EQ(ScaledDistance(RECT{10, 10, 530, 370}, RECT{10, 10, 530, 370}, 1), 0);
  EXPECT_GT(ScaledDistance(RECT{901, 116, 1421, 476}, RECT{1801, 232, 2841, 952}, 1), 1000);
}

TEST(AccessibleScale, ATopLevelMatchesItsWindowOnTheScreenOrRelativeToIt) {
  const RECT client{301, 232, 1341, 952}, frame{300, 200, 1342, 953};
  const struct {
    const char* What;
    RECT Reported;
    std::optional<double> Known;
    std::optional<double> Factor;
    bool Relative;
  } cases[] = {
      {"the client at 1", {301, 232, 1341, 952}, std::nullopt, 1.0, false},
      {"the frame at 1, a pixel off", {300, 200, 1341, 953}, std::nullopt, 1.0, false},
      {"the frame at 2 (GTK 3)", {150, 100, 671, 477}, std::nullopt, 2.0, false},
      {"the client at 2 (Qt)", {151, 116, 671, 476}, std::nullopt, 2.0, false},
      {"relative to the window (GTK 4)", {0, 0, 1040, 720}, std::nullopt, 1.0, true},
      {"relative, at a factor known before", {0, 0, 520, 360}, 2.0, 2.0, true},
      {"elsewhere", {900, 900, 1100, 1000}, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto match = MatchReportedTopLevel(c.Reported, client, frame, c.Known, 32);
    ASSERT_EQ(match.has_value(), c.Factor.has_value()) << c.What;
    if (!match) continue;
    EXPECT_EQ(match->Factor, *c.Factor) << c.What;
    EXPECT_EQ(match->Relative, c.Relative) << c.What;
  }
}

}  // namespace
