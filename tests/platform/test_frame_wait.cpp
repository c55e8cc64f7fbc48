// The frame loop's wait through the platform: the refresh rate it follows, and frames of
// the real loop spaced by it, read on the null driver's clock (no wall clock involved).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/frame_wait.h"
#include "tests/support/fixture.h"

#include "platform/null/null_driver.h"

namespace {

using std::chrono::nanoseconds;

class FrameWait : public FormFixture {
 protected:
  FrameWait() {
    SetClientSize(64, 48);
    PresentFrame();  // the window the rate is asked of
  }
  ~FrameWait() override {
    SetFramePacing(false);
    platform_testing::SetRefreshRate(0);
    if (nulldrv::Active()) nulldrv::SetDisplay(1920, 1080, 0);
  }
  // One pass of the frame loop, as the message loop makes it; returns the clock after it.
  // The null driver's clock moves only by the wait and by the sleep after the present,
  // which always takes the same time, so these readings are as far apart as the presents.
  std::int64_t Frame() {
    bool done = true;
    AppIdle(nullptr, done);
    return nulldrv::Now();
  }
};

TEST_F(FrameWait, FollowsTheSetRateThenTheDisplaysThen60Hz) {
  platform_testing::SetRefreshRate(144);
  EXPECT_EQ(platform_testing::FramePeriod(), nanoseconds(6'944'444));
  if (!nulldrv::Active()) GTEST_SKIP() << "only the null driver's display rate can be set";
  struct RateCase {
    int set, display, expectHz;
  };
  const RateCase cases[] = {
      {0, 0, 60}, {0, 120, 120}, {0, 144, 144}, {144, 120, 144}, {120, 0, 120},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << ", display " << c.display);
    platform_testing::SetRefreshRate(c.set);
    nulldrv::SetDisplay(1920, 1080, c.display);
    EXPECT_EQ(platform_testing::FramePeriod(), nanoseconds(1'000'000'000 / c.expectHz));
  }
}

TEST_F(FrameWait, FramesOfTheLoopComeOneRefreshApartAndTheirStepIsTheTimeBetween) {
  if (!nulldrv::Active()) GTEST_SKIP() << "frames are timed on the null driver's clock";
  for (int hz : {60, 144}) {
    SCOPED_TRACE(hz);
    platform_testing::SetRefreshRate(hz);
    SetFramePacing(true);
    const std::int64_t period = platform_testing::FramePeriod().count();
    Frame();
    std::int64_t last = Frame();
    for (int i = 0; i < 10; ++i) {
      const std::int64_t shown = Frame();
      ASSERT_EQ(shown - last, period) << "frame " << i;
      EXPECT_EQ(FFrameStep, static_cast<double>(period) / 1e9);
      last = shown;
    }
    SetFramePacing(false);
  }
}

TEST_F(FrameWait, AClockSetAnHourEitherWayCostsAtMostOneRefresh) {
  if (!nulldrv::Active()) GTEST_SKIP() << "the clock can be set only on the null driver";
  constexpr std::int64_t Hour = 3'600'000'000'000;
  platform_testing::SetRefreshRate(60);
  const std::int64_t period = platform_testing::FramePeriod().count();
  for (std::int64_t step : {-Hour, Hour}) {
    SCOPED_TRACE(step);
    SetFramePacing(true);
    for (int i = 0; i < 5; ++i) Frame();
    nulldrv::StepClock(step);
    const std::int64_t before = nulldrv::Now();
    WaitForNextFrame();
    EXPECT_LE(nulldrv::Now() - before, period);
    std::int64_t last = Frame();
    const std::int64_t next = Frame();
    EXPECT_EQ(next - last, period);
    SetFramePacing(false);
  }
}

TEST_F(FrameWait, ReturnsAtOnceWithPacingOff) {
  if (!nulldrv::Active()) GTEST_SKIP() << "the wait is timed on the null driver's clock";
  SetFramePacing(false);
  const std::int64_t before = nulldrv::Now();
  for (int i = 0; i < 3; ++i) WaitForNextFrame();
  EXPECT_EQ(nulldrv::Now(), before);
}

}  // namespace
