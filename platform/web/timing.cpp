// Performance counter and sleep over the page's clock (performance.now()).
#include "platform/timing.h"

#include <cmath>

#include "platform/common/counter.h"
#include "platform/web/web_internal.h"

namespace {
// Microseconds: finer than any browser reports the clock (they round it to between 5 and
// 100 microseconds), so no reading is lost to the counter's own step.
constexpr std::int64_t TicksPerSecond = 1'000'000;
}  // namespace

std::int64_t platcommon::ReadCounter() {
  return static_cast<std::int64_t>(std::floor(webplat::NowMs() * (TicksPerSecond / 1000)));
}

std::int64_t platcommon::CounterTicksPerSecond() { return TicksPerSecond; }

// A page's one thread cannot block: there the call returns at once, and the processor is
// given back where the frame loop waits for the next animation frame. Without a page
// (under node) nothing else could run meanwhile, so the time is waited out.
void Sleep(std::uint32_t milliseconds) {
  if (webplat::PageAvailable()) return;
  const double until = webplat::NowMs() + milliseconds;
  while (webplat::NowMs() < until) {
  }
}
