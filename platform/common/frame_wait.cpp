// The frame loop's pacing: one FramePacer for the process, on the driver's clock, told by
// window output when each present ends.
#include <chrono>

#include "platform/common/pacing.h"
#include "platform/common/toolkit.h"
#include "platform/frame_wait.h"
#include "platform/windc.h"

namespace {

bool g_pacing = true;
int g_setHz = 0;
HWND g_lastShown = 0;  // the window copied to last, whose display sets the rate
platcommon::FramePacer g_pacer;

// The driver's clock as the pacer's: a stepped clock (the null driver's) steps the
// pacer, and a clock set under the program reaches the pacer as it reaches the game.
class DriverClock final : public platcommon::PaceClock {
 public:
  std::chrono::steady_clock::time_point Now() override {
    drv::Driver& d = drv::Active();
    return std::chrono::steady_clock::time_point(
        platcommon::TicksToDuration(d.ClockTicks(), d.ClockRate()));
  }
  void SleepFor(std::chrono::steady_clock::duration d) override {
    drv::Driver& drv = drv::Active();
    drv.SleepTicks(platcommon::DurationToTicks(
        std::chrono::duration_cast<std::chrono::nanoseconds>(d), drv.ClockRate()));
  }
};
DriverClock g_clock;

}  // namespace

namespace platcommon {
void FramePresented(HWND window) {
  g_lastShown = window;
  g_pacer.Presented(g_clock.Now());
}
}  // namespace platcommon

void WaitForNextFrame() {
  drv::Driver& d = drv::Active();
  if (!g_pacing || d.FramesByWait()) return;
  g_pacer.Wait(g_clock, platform_testing::FramePeriod());
  // SDL, for one, updates its key state only when its events are pumped.
  d.PumpInput();
}

void SetFramePacing(bool on) {
  // Frames that ran unpaced say nothing of a paced frame's need.
  if (on != g_pacing) g_pacer.Reset();
  g_pacing = on;
}

namespace platform_testing {
void SetRefreshRate(int hz) { g_setHz = hz; }

std::chrono::nanoseconds FramePeriod() {
  int hz = g_setHz;
  if (hz <= 0) {
    TForm::Impl* form = platcommon::FormForWindow(g_lastShown);
    hz = form ? drv::Active().RefreshHz(form->window) : 0;
  }
  return platcommon::RefreshPeriod(hz);
}
}  // namespace platform_testing
