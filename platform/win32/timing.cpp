// The performance counter and Sleep from the kernel.
#include "platform/timing.h"

#include "platform/common/counter.h"
#include "platform/win32/win_api.h"

std::int64_t platcommon::ReadCounter() { return w32::PerformanceCounter(); }

std::int64_t platcommon::CounterTicksPerSecond() { return w32::PerformanceFrequency(); }

void Sleep(std::uint32_t milliseconds) { w32::SleepMs(milliseconds); }
