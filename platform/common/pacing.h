#pragma once
// Spacing a window's presents one display refresh apart, as a present synchronised with
// the display does, by sleeping: for backends whose display offers no such present.
#include <chrono>

namespace platcommon {

class PresentPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // When a present asked for at `now` should show: one period after the previous one,
  // or `now` when that time has already passed (a late present does not wait for a
  // further refresh; the spacing starts again from it). The first present shows at once.
  // Takes the answer as the previous present.
  Clock::time_point Next(Clock::time_point now, Clock::duration period);
  // Sleeps until Next(Clock::now(), period).
  void Wait(Clock::duration period);

 private:
  Clock::time_point last_{};
  bool started_ = false;
};

}  // namespace platcommon
