/*
 * Answers counter queries from the backend's clock, or with one fixed reading while the counter is
 * frozen.
 */
#include "platform/common/counter.h"

#include "platform/timing.h"

namespace {
bool g_frozen = false;
std::int64_t g_frozenReading = 0;
}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
  *count = g_frozen ? g_frozenReading : platcommon::ReadCounter();
  return true;
}

// Freezing leaves the rate alone, so a frozen reading counts in these ticks too.
bool QueryPerformanceFrequency(std::int64_t* frequency) {
  *frequency = platcommon::CounterTicksPerSecond();
  return true;
}

namespace platform_testing {
void FreezeCounter(bool frozen, std::int64_t reading) {
  g_frozen = frozen;
  g_frozenReading = reading;
}
}  // namespace platform_testing
