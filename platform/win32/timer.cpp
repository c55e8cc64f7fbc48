// Timers over the thread's WM_TIMER messages, delivered by the message loop.
#include <algorithm>
#include <vector>

#include "platform/forms.h"
#include "platform/common/timer_common.h"
#include "platform/win32/win_api.h"

namespace {
// Live timers. A WM_TIMER names the system's timer id, which is cleared when the timer
// stops, so a message queued before a stop or the timer's destruction matches nothing.
std::vector<TTimer::Impl*> g_timers;
void Fire(std::uintptr_t id);
}  // namespace

struct TTimer::Impl {
  TTimer* owner = nullptr;
  std::uintptr_t id = 0;  // 0 while stopped

  void Stop() {
    w32::StopTimer(id);
    id = 0;
  }
  void Restart() {
    Stop();
    if (!owner->enabled_ || owner->interval_ == 0) return;
    id = w32::StartTimer(owner->interval_, Fire);
  }
};

namespace {
void Fire(std::uintptr_t id) {
  if (id == 0) return;
  for (TTimer::Impl* t : g_timers) {
    if (t->id != id) continue;
    TTimer* timer = t->owner;
    if (timer->Enabled() && timer->OnTimer) timer->OnTimer(timer);
    return;
  }
}
}  // namespace

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  g_timers.push_back(impl_.get());
}

TTimer::~TTimer() {
  impl_->Stop();
  std::erase(g_timers, impl_.get());
}

void platcommon::RestartTimer(TTimer::Impl& timer) { timer.Restart(); }
