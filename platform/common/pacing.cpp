#include "platform/common/pacing.h"

#include <algorithm>
#include <thread>

namespace platcommon {

PresentPacer::Clock::time_point PresentPacer::Next(Clock::time_point now, Clock::duration period) {
  Clock::time_point at = now;
  if (started_ && last_ + period > now) at = last_ + period;
  started_ = true;
  last_ = at;
  return at;
}

void PresentPacer::Wait(Clock::duration period) {
  const Clock::time_point at = Next(Clock::now(), period);
  std::this_thread::sleep_until(at);
}

std::chrono::nanoseconds RefreshPeriod(int hz) {
  if (hz <= 0) hz = 60;
  return std::chrono::nanoseconds(1'000'000'000 / hz);
}

namespace {
class SteadyPaceClock final : public PaceClock {
 public:
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
  // Relative, so a clock set while asleep neither stretches nor cuts the sleep.
  void SleepFor(std::chrono::steady_clock::duration d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

PaceClock& SystemPaceClock() {
  static SteadyPaceClock clock;
  return clock;
}

void FramePacer::TakeSample(Clock::duration period) {
  if (!presented_) return;
  presented_ = false;
  const Clock::duration need = presentedAt_ - woke_;
  if (need < Clock::duration::zero() || need > period) return;
  needs_[next_] = need;
  next_ = (next_ + 1) % NeedFrames;
}

FramePacer::Clock::duration FramePacer::Need() const {
  return *std::max_element(needs_.begin(), needs_.end());
}

FramePacer::Clock::time_point FramePacer::WakeAt(Clock::time_point now, Clock::duration period) {
  TakeSample(period);
  const Clock::duration lead = Need() + Margin;
  Clock::time_point wake = now;
  if (started_) {
    // Both clamps also catch a clock that jumped: forward, the refresh seems long past;
    // back, it seems far ahead. Either way the timeline restarts from this frame.
    wake = std::clamp(target_ + period - lead, now, now + period);
  }
  started_ = true;
  target_ = wake + lead;
  woke_ = wake;
  return wake;
}

void FramePacer::Woke(Clock::time_point at) { woke_ = at; }

void FramePacer::Wait(PaceClock& clock, Clock::duration period) {
  const Clock::time_point now = clock.Now();
  const Clock::time_point wake = WakeAt(now, period);
  if (wake > now) clock.SleepFor(wake - now);
  Woke(clock.Now());
}

void FramePacer::Presented(Clock::time_point at) {
  presentedAt_ = at;
  presented_ = true;
}

void FramePacer::Reset() { *this = FramePacer(); }

}  // namespace platcommon
