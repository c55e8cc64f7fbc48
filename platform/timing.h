#pragma once
// The high-resolution performance counter and the thread sleep.
#include <cstdint>

// Current reading of a monotonic counter, in ticks; never goes backwards.
bool QueryPerformanceCounter(std::int64_t* count);
// Ticks per second of the counter above; constant for the life of the process.
bool QueryPerformanceFrequency(std::int64_t* frequency);
// Gives up the processor for at least the given number of milliseconds. In a browser page,
// whose one thread cannot block, it returns at once: the frame loop gives the processor
// back there, between animation frames.
void Sleep(std::uint32_t milliseconds);

namespace platform_testing {
// Test seam: while frozen, QueryPerformanceCounter reports the given reading.
void FreezeCounter(bool frozen, std::int64_t reading = 0);
}  // namespace platform_testing
