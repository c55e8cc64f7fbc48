// The counter and sleep over the standard library's steady clock.
#include "platform/timing.h"

#include <chrono>
#include <thread>

#include "platform/common/counter.h"

std::int64_t platcommon::ReadCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

std::int64_t platcommon::CounterTicksPerSecond() {
  using period = std::chrono::steady_clock::period;
  return static_cast<std::int64_t>(period::den / period::num);
}

void Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
