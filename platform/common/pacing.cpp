#include "platform/common/pacing.h"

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

}  // namespace platcommon
