// Performance counter and sleep over the page's clock (performance.now()).
#include "platform/timing.h"

#include <cmath>

#include "platform/web/web_internal.h"

namespace {
// Microseconds: finer than any browser reports the clock (they round it to between 5 and
// 100 microseconds), so no reading is lost to the counter's own step.
constexpr std::int64_t TicksPerSecond = 1'000'000;

bool g_frozen = false;
std::int64_t g_frozenReading = 0;
}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
  *count = g_frozen ? g_frozenReading
                    : static_cast<std::int64_t>(std::floor(webplat::NowMs() * (TicksPerSecond / 1000)));
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
  *frequency = TicksPerSecond;
  return true;
}

// A page's one thread cannot block: there the call returns at once, and the processor is
// given back where the frame loop waits for the next animation frame. Without a page
// (under node) nothing else could run meanwhile, so the time is waited out.
void Sleep(std::uint32_t milliseconds) {
  if (webplat::PageAvailable()) return;
  const double until = webplat::NowMs() + milliseconds;
  while (webplat::NowMs() < until) {
  }
}

namespace platform_testing {
void FreezeCounter(bool frozen, std::int64_t reading) {
  g_frozen = frozen;
  g_frozenReading = reading;
}
}  // namespace platform_testing
