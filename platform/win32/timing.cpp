// The performance counter and Sleep from the kernel.
#include "platform/timing.h"

#include "platform/win32/win_api.h"

namespace {
bool g_frozen = false;
std::int64_t g_frozenReading = 0;
}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
  *count = g_frozen ? g_frozenReading : w32::PerformanceCounter();
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
  *frequency = w32::PerformanceFrequency();
  return true;
}

void Sleep(std::uint32_t milliseconds) { w32::SleepMs(milliseconds); }

namespace platform_testing {
void FreezeCounter(bool frozen, std::int64_t reading) {
  g_frozen = frozen;
  g_frozenReading = reading;
}
}  // namespace platform_testing
