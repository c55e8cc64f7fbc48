#pragma once
// The backend's clock under QueryPerformanceCounter, which platform/common/counter.cpp
// writes once for every backend (with its test seam, FreezeCounter).
#include <cstdint>

namespace platcommon {
// A reading of a clock that never goes back, in CounterTicksPerSecond() ticks a second.
std::int64_t ReadCounter();
std::int64_t CounterTicksPerSecond();
}  // namespace platcommon
