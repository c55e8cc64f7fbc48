// Timers as one list of due times on the driver's clock, serviced by the message loop: the
// loop delivers the earliest due timer between events and waits no longer than until the
// next one. Nothing runs outside the loop, so no event can reach a timer that was stopped,
// restarted or destroyed in the meantime.
#include <algorithm>
#include <vector>

#include "platform/common/toolkit.h"
#include "platform/forms.h"

struct TTimer::Impl {
  TTimer* owner = nullptr;
  bool running = false;
  std::int64_t due = 0;  // driver clock ticks
};

namespace {
std::vector<TTimer::Impl*> g_timers;

std::int64_t IntervalTicks(std::uint32_t ms) {
  return static_cast<std::int64_t>(ms) * drv::Active().ClockRate() / 1000;
}

// Stops the timer's count, then starts it afresh from now when it is enabled with a
// non-zero interval. After every change of either.
void Restart(TTimer::Impl& timer) {
  timer.running = timer.owner->Enabled() && timer.owner->Interval() != 0;
  if (timer.running) timer.due = drv::Active().ClockTicks() + IntervalTicks(timer.owner->Interval());
}
}  // namespace

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  g_timers.push_back(impl_.get());
}

TTimer::~TTimer() { std::erase(g_timers, impl_.get()); }

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart(*impl_);
}

void TTimer::SetEnabled(bool on) {
  enabled_ = on;
  Restart(*impl_);
}

namespace platcommon {

std::int64_t NextTimerDue() {
  std::int64_t next = -1;
  for (const TTimer::Impl* t : g_timers)
    if (t->running && (next < 0 || t->due < next)) next = t->due;
  return next;
}

bool DeliverDueTimer(std::int64_t dueBy) {
  if (g_timers.empty()) return false;
  const std::int64_t now = drv::Active().ClockTicks();
  const std::int64_t by = dueBy < 0 ? now : std::min(dueBy, now);
  TTimer::Impl* first = nullptr;
  for (TTimer::Impl* t : g_timers)
    if (t->running && t->due <= by && (!first || t->due < first->due)) first = t;
  if (!first) return false;
  // Periodic, like the desktop timer; a late loop does not make up the ticks it missed.
  first->due = now + IntervalTicks(first->owner->Interval());
  TTimer* timer = first->owner;
  if (timer->OnTimer) timer->OnTimer(timer);
  return true;
}

}  // namespace platcommon
