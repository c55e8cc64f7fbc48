// Tube outlines, web colours and the depth projection.
#include <cmath>
#include <numbers>

#include "tests/support/fixture.h"

namespace {
constexpr double Eps = 1e-9;

#define EXPECT_POINT(p, x, y)       \
  do {                              \
    const TVec2 p_ = (p);           \
    EXPECT_NEAR(p_.X, (x), Eps);    \
    EXPECT_NEAR(p_.Y, (y), Eps);    \
  } while (0)

using TubeTest = FormFixture;

// The canvas position of a rim point of the outline at depth 0: axis (512, 419), 315 px
// per tube unit.
TVec2 Rim(double x, double y) { return {512 + 315 * x, 419 + 315 * y}; }
}  // namespace

TEST_F(TubeTest, EachLevelHasItsShapeAtTheRim) {
  const double a2 = 2 * 2 * std::numbers::pi / 16 + std::numbers::pi / 2;  // angle of point 2
  struct Case {
    int level;
    bool closed;
    int index;
    TVec2 expected;
  } cases[] = {
      // Ellipse: point 0 straight below the axis, the left side at 4, the top at 8.
      {1, true, 0, {512, 696.2}},
      {1, true, 4, {197, 419}},
      {1, true, 8, {512, 141.8}},
      {1, true, 12, {827, 419}},
      // Square: corners at 0, 4, 8, 12, starting bottom-left and running right.
      {2, true, 0, Rim(-0.85, 0.82)},
      {2, true, 2, Rim(0, 0.82)},
      {2, true, 4, Rim(0.85, 0.82)},
      {2, true, 8, Rim(0.85, -0.82)},
      {2, true, 12, Rim(-0.85, -0.82)},
      {2, true, 14, Rim(-0.85, 0)},
      // Cross: arm tips at 0, 4, 8, 12; the innermost points between them.
      {3, true, 0, Rim(0, 0.9)},
      {3, true, 2, Rim(0.44 * std::cos(a2), 0.9 * 0.44 * std::sin(a2))},
      // Open V: upper-left end, vertex at 8, upper-right end.
      {4, false, 0, {181.25, 302.45}},
      {4, false, 8, {512, 664.7}},
      {4, false, 16, {842.75, 302.45}},
      {4, false, 4, Rim(-0.525, 0.78 - 1.15 * 0.5)},
      // Star: tips at the even points, the odd ones further in.
      {5, true, 0, Rim(0, 0.9 * 0.98)},
      {5, true, 4, Rim(-0.98, 0)},
      {5, true, 1, Rim(0.64 * std::cos(std::numbers::pi / 8 + std::numbers::pi / 2),
                       0.9 * 0.64 * std::sin(std::numbers::pi / 8 + std::numbers::pi / 2))},
      // Pinched oval: full height at the bottom, pinched to 0.52 at the sides.
      {6, true, 0, Rim(0, 0.85)},
      {6, true, 4, Rim(-1.15 * 0.52, 0)},
      // The cycle of six shapes repeats.
      {7, true, 0, {512, 696.2}},
      {10, false, 8, {512, 664.7}},
      {25, true, 4, {197, 419}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " point " << c.index);
    BuildTube(c.level);
    EXPECT_EQ(FTubeClosed, c.closed);
    EXPECT_POINT(RimPoint(c.index, 0), c.expected.X, c.expected.Y);
    EXPECT_EQ(FTubeScale, 315);
    EXPECT_POINT(FTubeCenterOffset, 0, 35);
  }
}

TEST_F(TubeTest, WebColoursChangeEverySixLevelsAndRepeatEveryTwentyFour) {
  struct Case {
    int level;
    TColor glow, core;
  } cases[] = {
      {1, 0xA52D0F, 0xFF8C46},  {6, 0xA52D0F, 0xFF8C46},  {7, 0x141496, 0x5555FF},
      {12, 0x141496, 0x5555FF}, {13, 0x0A788C, 0x46EBFF}, {19, 0x91870F, 0xFFF55A},
      {24, 0x91870F, 0xFFF55A}, {25, 0xA52D0F, 0xFF8C46}, {31, 0x141496, 0x5555FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    BuildTube(c.level);
    EXPECT_EQ(FWebColorGlow, c.glow);
    EXPECT_EQ(FWebColorCore, c.core);
  }
}

TEST_F(TubeTest, DepthShrinksTowardTheVanishingPoint) {
  BuildTube(1);
  EXPECT_POINT(RimPoint(0, 1), 512, 419 + 277.2 / 6.2);
  // The ship's outer tip lies outside the rim.
  EXPECT_POINT(RimPoint(0, -0.05), 512, 419 + 277.2 / 0.74);
  EXPECT_POINT(RimPoint(4, 0.5), 512 - 315 / 3.6, 419);
  for (int index : {0, 3, 8, 13}) {
    EXPECT_NEAR(RimPoint(index, 1e12).X, 512, 1e-6);
    EXPECT_NEAR(RimPoint(index, 1e12).Y, 419, 1e-6);
  }
}

TEST_F(TubeTest, ClosedTubeWrapsIndicesAtEveryDepth) {
  for (int level : {1, 2, 3, 5, 6}) {
    BuildTube(level);
    for (double z : {-0.05, 0.0, 0.37, 1.0}) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " z " << z);
      const TVec2 p0 = RimPoint(0, z), p1 = RimPoint(1, z), p15 = RimPoint(15, z);
      EXPECT_POINT(RimPoint(16, z), p0.X, p0.Y);
      EXPECT_POINT(RimPoint(-1, z), p15.X, p15.Y);
      EXPECT_POINT(RimPoint(17, z), p1.X, p1.Y);
      EXPECT_POINT(RimPoint(-16, z), p0.X, p0.Y);
      EXPECT_POINT(RimPoint(-33, z), p15.X, p15.Y);
      // Lane 15 closes the loop between points 15 and 0.
      EXPECT_POINT(LaneCenter(15, z), (p15.X + p0.X) / 2, (p15.Y + p0.Y) / 2);
      EXPECT_POINT(LaneCenter(-1, z), (p15.X + p0.X) / 2, (p15.Y + p0.Y) / 2);
    }
  }
}

TEST_F(TubeTest, OpenTubeClampsIndicesToItsEnds) {
  BuildTube(4);
  for (double z : {0.0, 0.6}) {
    SCOPED_TRACE(z);
    const TVec2 p0 = RimPoint(0, z), p15 = RimPoint(15, z), p16 = RimPoint(16, z);
    // Point 16 is a real end point here, not point 0 again.
    EXPECT_GT(p16.X - p0.X, 600 / (5.2 * z + 1));
    EXPECT_POINT(RimPoint(17, z), p16.X, p16.Y);
    EXPECT_POINT(RimPoint(1000, z), p16.X, p16.Y);
    EXPECT_POINT(RimPoint(-1, z), p0.X, p0.Y);
    EXPECT_POINT(RimPoint(-1000, z), p0.X, p0.Y);
    EXPECT_POINT(LaneCenter(15, z), (p15.X + p16.X) / 2, (p15.Y + p16.Y) / 2);
    // Lanes past the ends collapse onto the end points.
    EXPECT_POINT(LaneCenter(16, z), p16.X, p16.Y);
    EXPECT_POINT(LaneCenter(-1, z), p0.X, p0.Y);
  }
}

TEST_F(TubeTest, LaneCentreIsTheMiddleOfItsTwoRimPoints) {
  BuildTube(1);
  // Lane 0 lies between the bottom point and the next one toward the left side.
  const TVec2 c = LaneCenter(0, 0);
  const double a1 = 2 * std::numbers::pi / 16 + std::numbers::pi / 2;
  EXPECT_POINT(c, 512 + 315 * std::cos(a1) / 2, 419 + 315 * (0.88 + 0.88 * std::sin(a1)) / 2);
  EXPECT_LT(c.X, 512);
}
