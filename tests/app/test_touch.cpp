// Touch play: the lane a finger points at, for closed and open tubes and for windows whose
// frame is letterboxed, the way the ship steps toward it, and what the poll makes of the
// fingers (a new one is a press however short, a second one a sweepcharge).
#include <gtest/gtest.h>

#include "app/frame_rect.h"
#include "app/touch.h"
#include "platform/keyboard.h"
#include "platform/touch.h"
#include "render/tube.h"
#include "tests/support/fixture.h"

namespace {

struct LaneCase {
  const char* name;
  std::int32_t level;
  int width, height;  // the client area
  double x, y;        // the finger, in client pixels
  std::int32_t lane;
};

// Positions worked out by hand from the outlines: level 1 is the ellipse (rim point 0
// straight below the tube's axis, point 4 left of it, 8 above, 12 right: lanes count
// clockwise on the screen), level 4 the open V (points 0 and 16 at its two upper ends).
// The tube's axis lies at (512, 419) of the 1024 x 768 frame.
const LaneCase LaneCases[] = {
    {"ellipse, just left of the bottom", 1, 1024, 768, 500, 696, 0},
    {"ellipse, just right of the bottom", 1, 1024, 768, 524, 696, 15},
    {"ellipse, just right of the top", 1, 1024, 768, 530, 150, 8},
    {"ellipse, just left of the top", 1, 1024, 768, 490, 150, 7},
    {"ellipse, inside the rim on the left, above the axis", 1, 1024, 768, 260, 409, 4},
    // 844 x 390: scale 390 / 768, the frame 520 wide from x = 162; the axis at y = 212.8.
    {"phone sideways, in the left bar above the axis", 1, 844, 390, 10, 150, 4},
    {"phone sideways, in the left bar below the axis", 1, 844, 390, 10, 260, 3},
    {"phone sideways, right of the frame above the axis", 1, 844, 390, 700, 200, 11},
    {"phone sideways, right of the frame below the axis", 1, 844, 390, 700, 230, 12},
    // 390 x 844: scale 390 / 1024, the frame 292.5 high from y = 275.75.
    {"phone upright, below the frame left of the middle", 1, 390, 844, 190, 830, 0},
    {"phone upright, below the frame right of the middle", 1, 390, 844, 200, 830, 15},
    {"open V, its upper left end", 4, 1024, 768, 190, 310, 0},
    {"open V, its upper right end (no wrap to point 0)", 4, 1024, 768, 840, 310, 15},
    {"open V, just left of its vertex", 4, 1024, 768, 500, 660, 7},
    {"open V, just right of its vertex", 4, 1024, 768, 524, 660, 8},
    {"open V letterboxed, far right", 4, 1920, 1080, 1900, 500, 15},
    {"a client area with no size", 1, 0, 0, 10, 10, 0},
};

TEST(TouchLane, FindsTheNearestLaneOfTheTubeAsPlacedInTheWindow) {
  for (const LaneCase& c : LaneCases) {
    SCOPED_TRACE(c.name);
    TVec2 rim[RimPointCount];
    const bool closed = TubeOutline(c.level, rim);
    EXPECT_EQ(TouchLane(rim, closed, c.width, c.height, c.x, c.y), c.lane);
  }
}

struct StepCase {
  const char* name;
  bool closed;
  std::int32_t from, to;
  int step;
};

TEST(TouchLane, StepsTowardTheLaneTheShorterWayWhereTheTubeWraps) {
  const StepCase cases[] = {
      {"there already", true, 3, 3, 0},
      {"one to the right", true, 8, 9, 1},
      {"one to the left", true, 8, 7, -1},
      {"left across lane 0", true, 0, 15, -1},
      {"right across lane 0", true, 15, 0, 1},
      {"round the back is shorter", true, 14, 1, 1},
      {"half way round either way goes right", true, 8, 0, 1},
      {"open: no way round the back", false, 14, 1, -1},
      {"open: end to end", false, 0, 15, 1},
      {"open: there already", false, 15, 15, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LaneStepToward(c.from, c.to, c.closed), c.step);
  }
}

// The poll over the touch seam, in the window as it is.
class TouchPoll : public FormFixture {
 protected:
  TouchPoll() {
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
    platform_testing::SetTouchOverride(true);
  }
  ~TouchPoll() override { platform_testing::SetTouchOverride(false); }

  // A finger on the middle of a lane's rim, in client pixels.
  TTouchPoint On(std::uint32_t id, std::int32_t lane, bool down = true) const {
    const TFramePlace place = FramePlace(ClientWidth(), ClientHeight());
    const TVec2 c = LaneCenter(lane, 0);
    return {id, static_cast<int>(place.X + c.X * place.Scale), static_cast<int>(place.Y + c.Y * place.Scale), down};
  }
  void Poll(std::initializer_list<TTouchPoint> fingers) {
    platform_testing::SetTouchPoints(fingers.begin(), static_cast<int>(fingers.size()));
    PollInput();
  }
};

TEST_F(TouchPoll, ATapThatLiftedBeforeThePollStartsAGame) {
  ASSERT_TRUE(FAttractMode);
  Poll({On(1, 3, false)});
  EXPECT_FALSE(FAttractMode) << "a tap shorter than a frame was lost";
  EXPECT_FALSE(FKeyLeft || FKeyRight) << "the tap that starts a game steered its new ship";
  Poll({});
  EXPECT_FALSE(FKeyFire || FKeyLeft || FKeyRight) << "a lifted finger still holds keys";
}

TEST_F(TouchPoll, AHeldFingerStepsTowardItsLaneAndFiresUntilItIsThere) {
  StartNewGame();
  ASSERT_EQ(FPlayerLane, 8);
  for (int poll = 0; poll < 2; ++poll) {
    SCOPED_TRACE(poll);
    Poll({On(1, 11)});
    EXPECT_TRUE(FKeyRight && !FKeyLeft && FKeyFire);
    EXPECT_FALSE(FKeyZap);
  }
  Poll({On(1, 5)});
  EXPECT_TRUE(FKeyLeft && !FKeyRight && FKeyFire) << "the finger moved to the other side";
  Poll({On(1, 8)});
  EXPECT_TRUE(!FKeyLeft && !FKeyRight && FKeyFire) << "there: it only fires";
  const bool attract = FAttractMode;
  Poll({On(2, 8)});
  EXPECT_EQ(FAttractMode, attract) << "a new finger in play starts nothing";
}

TEST_F(TouchPoll, EachFingerBesideTheFirstIsOneSweepcharge) {
  StartNewGame();
  Poll({On(1, 8)});
  EXPECT_FALSE(FKeyZap);
  Poll({On(1, 8), On(2, 0)});
  EXPECT_TRUE(FKeyZap) << "the second finger";
  Poll({On(1, 8), On(2, 0)});
  EXPECT_FALSE(FKeyZap) << "held: still the one charge";
  Poll({On(1, 8), On(3, 0, false)});
  EXPECT_TRUE(FKeyZap) << "a second finger's tap, lifted before the poll";
  Poll({On(2, 12)});
  EXPECT_FALSE(FKeyZap) << "the first finger gone, the one left steers";
  EXPECT_TRUE(FKeyRight);
}

TEST_F(TouchPoll, NothingWhileTheWindowHasNoFocus) {
  platform_testing::SetFocusWindow(0);
  Poll({On(1, 3, false)});
  EXPECT_TRUE(FAttractMode);
  EXPECT_FALSE(FKeyFire);
}

}  // namespace
