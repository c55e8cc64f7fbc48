// Starting each frame as late as the next display refresh allows, one refresh apart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/common/pacing.h"

namespace {

using Clock = platcommon::FramePacer::Clock;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(RefreshPeriod, FollowsTheRateAndFallsBackTo60Hz) {
  EXPECT_EQ(platcommon::RefreshPeriod(60), nanoseconds(16'666'666));
  EXPECT_EQ(platcommon::RefreshPeriod(120), nanoseconds(8'333'333));
  EXPECT_EQ(platcommon::RefreshPeriod(144), nanoseconds(6'944'444));
  EXPECT_EQ(platcommon::RefreshPeriod(0), platcommon::RefreshPeriod(60));
  EXPECT_EQ(platcommon::RefreshPeriod(-1), platcommon::RefreshPeriod(60));
}

// Clock readings as durations and back, at the rates the drivers' clocks run at: exact
// (rounded down) far past where ticks times a billion overflows (a machine up for months
// at 10 MHz).
TEST(ClockTicks, BecomeDurationsAndBackWithoutOverflow) {
  struct Case {
    std::int64_t ticks, rate, ns, back;
  };
  const Case cases[] = {
      {0, 10'000'000, 0, 0},
      {1, 10'000'000, 100, 1},
      {12'345'678'901'234'567, 10'000'000, 1'234'567'890'123'456'700, 12'345'678'901'234'567},
      // A third of a nanosecond is dropped, so the way back ends a tick short.
      {3'000'000'000'007, 3'000'000, 1'000'000'000'002'333, 3'000'000'000'006},
      {9'000'000'000'000'000'000, 1'000'000'000, 9'000'000'000'000'000'000,
       9'000'000'000'000'000'000},
      {1'000, 1'000, 1'000'000'000, 1'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(platcommon::TicksToDuration(c.ticks, c.rate), nanoseconds(c.ns));
    EXPECT_EQ(platcommon::DurationToTicks(nanoseconds(c.ns), c.rate), c.back);
  }
}

// A clock that only moves when slept on or set, and frames that take a given time on it:
// each frame waits, works for its time, and presents.
class FramePacerTest : public ::testing::Test, public platcommon::PaceClock {
 protected:
  Clock::time_point Now() override { return now_; }
  void SleepFor(Clock::duration d) override {
    slept_.push_back(d);
    now_ += d + oversleep_;
  }

  // Runs one frame of `work`; returns when its present ended.
  Clock::time_point Frame(Clock::duration period, Clock::duration work) {
    slept_.clear();
    pacer_.Wait(*this, period);
    woke_ = now_;
    now_ += work;
    pacer_.Presented(now_);
    return now_;
  }
  // The longest single sleep of the last frame; zero when it did not sleep.
  Clock::duration LongestSleep() const {
    Clock::duration longest{};
    for (Clock::duration d : slept_) longest = std::max(longest, d);
    return longest;
  }

  platcommon::FramePacer pacer_;
  Clock::time_point now_ = Clock::time_point{} + hours(24);
  Clock::duration oversleep_{};
  Clock::time_point woke_{};
  std::vector<Clock::duration> slept_;
};

TEST_F(FramePacerTest, PresentsOneRefreshApartAtTheSetRate) {
  for (int hz : {60, 120, 144}) {
    SCOPED_TRACE(hz);
    pacer_.Reset();
    const nanoseconds period = platcommon::RefreshPeriod(hz);
    Frame(period, milliseconds(2));  // measures the need, which the next frame starts earlier by
    Clock::time_point last = Frame(period, milliseconds(2));
    for (int i = 0; i < 200; ++i) {
      const Clock::time_point shown = Frame(period, milliseconds(2));
      ASSERT_EQ(shown - last, period) << "frame " << i;
      last = shown;
    }
  }
  // 144 Hz: 6.9 ms between presents.
  EXPECT_EQ(std::chrono::round<microseconds>(platcommon::RefreshPeriod(144)).count(), 6944);
}

TEST_F(FramePacerTest, WakesTheMeasuredNeedAndTheMarginBeforeTheRefresh) {
  const nanoseconds period = platcommon::RefreshPeriod(60);
  const Clock::duration margin = platcommon::FramePacer::Margin;
  // The first frame starts at once and aims for the refresh one margin later (no need
  // measured yet); each later refresh is a period after the one before.
  Clock::time_point refresh = now_ + margin;
  Frame(period, milliseconds(1));
  refresh += period;
  Frame(period, milliseconds(1));
  EXPECT_EQ(refresh - woke_, milliseconds(1) + margin);

  // One slow frame raises the need for the next NeedFrames frames, which start earlier.
  Frame(period, milliseconds(5));
  refresh += period;
  for (int i = 0; i < platcommon::FramePacer::NeedFrames; ++i) {
    Frame(period, milliseconds(1));
    refresh += period;
    ASSERT_EQ(refresh - woke_, milliseconds(5) + margin) << "frame " << i;
  }
  // Then it drops again. The next frame would wait longer than a period for its refresh;
  // it waits one, and the refreshes follow from it.
  Clock::time_point last = Frame(period, milliseconds(1));
  EXPECT_EQ(pacer_.Need(), milliseconds(1));
  EXPECT_EQ(LongestSleep(), period);
  for (int i = 0; i < 5; ++i) {
    const Clock::time_point shown = Frame(period, milliseconds(1));
    ASSERT_EQ(shown - last, period) << "frame " << i;
    last = shown;
  }
}

TEST_F(FramePacerTest, LateFramesStartAtOnceWithoutABurstToCatchUp) {
  const nanoseconds period = platcommon::RefreshPeriod(60);
  for (int i = 0; i < 10; ++i) Frame(period, milliseconds(2));
  // A frame that takes two refreshes: the next one starts as soon as it asks, and the
  // ones after it are a refresh apart again. The slow frame is not taken as the need.
  const Clock::time_point slowEnd = Frame(period, milliseconds(35));
  Clock::time_point last = Frame(period, milliseconds(2));
  EXPECT_TRUE(slept_.empty());
  EXPECT_EQ(woke_, slowEnd);
  EXPECT_EQ(pacer_.Need(), milliseconds(2));
  for (int i = 0; i < 5; ++i) {
    const Clock::time_point shown = Frame(period, milliseconds(2));
    ASSERT_EQ(shown - last, period) << "frame " << i;
    last = shown;
  }
}

TEST_F(FramePacerTest, SleepsThatEndLateCountAgainstTheMarginNotTheNeed) {
  const nanoseconds period = platcommon::RefreshPeriod(60);
  oversleep_ = microseconds(300);
  for (int i = 0; i < 100; ++i) Frame(period, milliseconds(2));
  EXPECT_EQ(pacer_.Need(), milliseconds(2));
  Clock::time_point last = Frame(period, milliseconds(2));
  for (int i = 0; i < 10; ++i) {
    const Clock::time_point shown = Frame(period, milliseconds(2));
    EXPECT_EQ(shown - last, period);
    last = shown;
  }
}

// A clock set under the program, an hour either way, between frames or within one. The
// wait never lasts longer than one refresh, and from the frame after, presents are one
// refresh apart again (neither a burst nor a freeze).
TEST_F(FramePacerTest, AClockSteppedBackOrForwardWaitsAtMostOnePeriod) {
  struct StepCase {
    const char* name;
    Clock::duration step;
    bool withinFrame;
  };
  const StepCase cases[] = {
      {"back an hour between frames", -hours(1), false},
      {"forward an hour between frames", hours(1), false},
      {"back an hour within a frame", -hours(1), true},
      {"forward an hour within a frame", hours(1), true},
  };
  for (int hz : {60, 144}) {
    for (const StepCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << hz << " Hz");
      pacer_.Reset();
      const nanoseconds period = platcommon::RefreshPeriod(hz);
      for (int i = 0; i < 20; ++i) Frame(period, milliseconds(2));
      if (c.withinFrame) {
        pacer_.Wait(*this, period);
        now_ += c.step + milliseconds(2);
        pacer_.Presented(now_);
      } else {
        now_ += c.step;
      }
      Clock::time_point last{};
      for (int i = 0; i < 3 * platcommon::FramePacer::NeedFrames; ++i) {
        const Clock::time_point shown = Frame(period, milliseconds(2));
        ASSERT_LE(LongestSleep(), period) << "frame " << i;
        if (i >= 1) {
          ASSERT_EQ(shown - last, period) << "frame " << i;
        }
        last = shown;
      }
    }
  }
}

}  // namespace
