// Performance counter and sleep over the standard library's steady clock.
#include "platform/timing.h"

#include <chrono>
#include <thread>

namespace {
bool g_frozen = false;
std::int64_t g_frozenReading = 0;
}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
  *count = g_frozen ? g_frozenReading : std::chrono::steady_clock::now().time_since_epoch().count();
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
  using period = std::chrono::steady_clock::period;
  *frequency = static_cast<std::int64_t>(period::den / period::num);
  return true;
}

void Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform_testing {
void FreezeCounter(bool frozen, std::int64_t reading) {
  g_frozen = frozen;
  g_frozenReading = reading;
}
}  // namespace platform_testing
