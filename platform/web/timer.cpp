// Timers kept by the message loop itself: each running timer has the page-clock time it is
// next due, and the loop delivers the earliest due one as a message. Nothing runs outside
// the loop, so an event can never reach a timer that was stopped or destroyed.
#include <algorithm>
#include <vector>

#include "platform/forms.h"
#include "platform/common/timer_common.h"
#include "platform/web/web_internal.h"

namespace {
std::vector<TTimer::Impl*> g_timers;
}  // namespace

struct TTimer::Impl {
  TTimer* owner = nullptr;
  bool running = false;
  double due = 0;  // page clock, ms

  void Restart() {
    running = owner->enabled_ && owner->interval_ != 0;
    if (running) due = webplat::NowMs() + owner->interval_;
  }
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  g_timers.push_back(impl_.get());
}

TTimer::~TTimer() { std::erase(g_timers, impl_.get()); }

void platcommon::RestartTimer(TTimer::Impl& timer) { timer.Restart(); }

namespace webplat {

double NextTimerDue() {
  double next = -1;
  for (const TTimer::Impl* t : g_timers)
    if (t->running && (next < 0 || t->due < next)) next = t->due;
  return next;
}

bool DeliverDueTimer() {
  const double now = NowMs();
  TTimer::Impl* first = nullptr;
  for (TTimer::Impl* t : g_timers)
    if (t->running && t->due <= now && (!first || t->due < first->due)) first = t;
  if (!first) return false;
  // Periodic, like the desktop timer; a late loop does not make up the missed ticks.
  first->due = now + first->owner->Interval();
  TTimer* timer = first->owner;
  if (timer->OnTimer) timer->OnTimer(timer);
  return true;
}

}  // namespace webplat
