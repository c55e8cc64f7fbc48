#pragma once
// Pacing frames to the display by sleeping, for systems that offer no present
// synchronised with the display: the arithmetic of the toolkit's WaitForNextFrame.
#include <array>
#include <chrono>
#include <cstdint>

namespace platcommon {

// A span of ticks of a clock of rate ticks a second as a duration, and a duration as such
// ticks (rounded down); exact for any span the clock can read, where ticks times a billion
// would overflow.
std::chrono::nanoseconds TicksToDuration(std::int64_t ticks, std::int64_t rate);
std::int64_t DurationToTicks(std::chrono::nanoseconds d, std::int64_t rate);

// The time between two refreshes of a display of hz refreshes a second; 60 Hz when hz is
// not positive (the system does not say).
std::chrono::nanoseconds RefreshPeriod(int hz);

// What a frame pacer reads and sleeps on: the driver's clock, or a test's.
class PaceClock {
 public:
  virtual std::chrono::steady_clock::time_point Now() = 0;
  virtual void SleepFor(std::chrono::steady_clock::duration d) = 0;

 protected:
  ~PaceClock() = default;
};

// Starts each frame as late as the next display refresh allows, so the keys it polls are
// as fresh as they can be when its present shows: the wait comes first in the frame and
// lasts until the next refresh minus what a frame is measured to need (the longest of the
// last NeedFrames frames from the end of the wait to the end of the last present) and a
// margin. The refreshes are one period apart on the pacer's own timeline, which a late
// frame restarts. The clock may jump either way (a clock set under the program): no wait
// is ever longer than one period, and a jump costs at most one refresh of spacing.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int NeedFrames = 60;
  // Covers the sleep's own lateness and a frame slower than the ones measured. Less
  // missed refreshes on a busy machine; more only gives up freshness.
  static constexpr Clock::duration Margin = std::chrono::milliseconds(1);

  // When the frame that is about to start at `now` should end its wait: NeedFrames'
  // need and Margin before its refresh, one period after the previous frame's; `now` when
  // that has passed (a late frame does not wait for a further refresh, and the next
  // refresh is one need and margin from it); at most now + period. The first frame starts
  // at once. Takes the present it aims for as the previous frame's.
  Clock::time_point WakeAt(Clock::time_point now, Clock::duration period);
  // The frame's wait actually ended at `at` (sleeps end late); its need is measured
  // from there.
  void Woke(Clock::time_point at);
  // Sleeps on clock until WakeAt(clock.Now(), period), then Woke(clock.Now()).
  void Wait(PaceClock& clock, Clock::duration period);
  // A present finished at `at`. The last one before the next wait ends the frame's need;
  // a frame without any adds nothing to the measure.
  void Presented(Clock::time_point at);
  // The longest need of the last NeedFrames frames; 0 before any frame has presented. A
  // frame that took longer than a period, or seemed to take less than nothing (a stall, a
  // clock jump within it), is left out: no earlier start would have made it on time, and
  // it must not hold the wait off for NeedFrames frames.
  Clock::duration Need() const;
  // Back to a new pacer's state: the next frame starts at once (after frames ran unpaced).
  void Reset();

 private:
  void TakeSample(Clock::duration period);

  std::array<Clock::duration, NeedFrames> needs_{};
  int next_ = 0;
  bool started_ = false;
  bool presented_ = false;
  Clock::time_point target_{};  // the refresh the current frame's present aims for
  Clock::time_point woke_{};
  Clock::time_point presentedAt_{};
};

}  // namespace platcommon
