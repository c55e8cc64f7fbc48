#include "platform/common/pacing.h"

#include <algorithm>

namespace platcommon {
namespace {
constexpr std::int64_t Billion = 1'000'000'000;
}  // namespace

std::chrono::nanoseconds TicksToDuration(std::int64_t ticks, std::int64_t rate) {
  return std::chrono::nanoseconds(ticks / rate * Billion + ticks % rate * Billion / rate);
}

std::int64_t DurationToTicks(std::chrono::nanoseconds d, std::int64_t rate) {
  const std::int64_t ns = d.count();
  return ns / Billion * rate + ns % Billion * rate / Billion;
}

std::chrono::nanoseconds RefreshPeriod(int hz) {
  if (hz <= 0) hz = 60;
  return std::chrono::nanoseconds(Billion / hz);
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
