#pragma once
// The frame loop's pacing to the display.
#include <chrono>

// The frame loop's wait, called first in each frame: with frame pacing on, it sleeps
// until the display's next refresh less what a frame is measured to need (the longest of
// the last 60 frames from the end of this wait to the end of the frame's last copy to a
// window) and a millisecond's margin, then brings the key state and focus up to date, so
// that the frame polls the keys as late as the refresh allows and its copies come one
// refresh apart, as with a present synchronised with the display. The refresh rate is
// the one the system reports for the display of the window copied to last, 60 Hz when it
// reports none. A frame that comes too late starts at once, with no burst to catch up.
// It never sleeps longer than one refresh, whatever the clock does (a clock set back or
// forward under the program costs a refresh at most). In a browser, whose loop runs one
// pass per animation frame, and with pacing off, it returns at once.
void WaitForNextFrame();

// Frame pacing (WaitForNextFrame): on from the start; the benchmarks turn it off to see
// what the machine can do, and the tests so they run fast.
void SetFramePacing(bool on);

namespace platform_testing {
// Test seam: the display refresh rate frame pacing follows, in Hz, as if the system had
// reported it; 0 (the start) for what the system reports.
void SetRefreshRate(int hz);
// The time between refreshes that WaitForNextFrame paces to now.
std::chrono::nanoseconds FramePeriod();
}  // namespace platform_testing
