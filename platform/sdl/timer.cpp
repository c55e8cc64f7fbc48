// Timers over SDL's timer thread. Its callback only posts an event carrying a token; the
// message loop hands the event back to DeliverTimer on the main thread.
#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/forms.h"
#include "platform/common/timer_common.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Live timers. A timer event names a token, not a timer: the token is renewed whenever a
// timer (re)starts and cleared when it stops, so an event queued before a stop, a restart
// or the timer's destruction matches nothing and is dropped.
std::vector<TTimer::Impl*> g_timers;
std::uintptr_t g_lastTimerToken = 0;
std::atomic<Uint32> g_timerEventType{0};

// Runs on SDL's timer thread: it touches no timer, only posts the token for the loop.
Uint32 TimerCallback(Uint32 interval, void* param) {
  SDL_Event ev{};
  ev.type = g_timerEventType.load();
  ev.user.data1 = param;
  SDL_PushEvent(&ev);
  return interval;  // periodic, like the desktop timer
}

}  // namespace

namespace sdlplat {

Uint32 TimerEventType() {
  Uint32 type = g_timerEventType.load();
  if (type == 0) {
    type = SDL_RegisterEvents(1);
    g_timerEventType.store(type);
  }
  return type;
}

}  // namespace sdlplat

// ---- timers ------------------------------------------------------------------------------

struct TTimer::Impl {
  TTimer* owner = nullptr;
  SDL_TimerID id = 0;
  std::uintptr_t token = 0;  // 0 while stopped

  void Stop() {
    if (id != 0) SDL_RemoveTimer(id);
    id = 0;
    token = 0;
  }
  void Restart() {
    Stop();
    if (!owner->enabled_ || owner->interval_ == 0) return;
    if (const Uint32 type = sdlplat::TimerEventType(); type == 0 || type == static_cast<Uint32>(-1)) return;
    token = ++g_lastTimerToken;
    id = SDL_AddTimer(owner->interval_, TimerCallback, reinterpret_cast<void*>(token));
    if (id == 0) token = 0;
  }
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  g_timers.push_back(impl_.get());
}

TTimer::~TTimer() {
  impl_->Stop();
  std::erase(g_timers, impl_.get());
}

void platcommon::RestartTimer(TTimer::Impl& timer) { timer.Restart(); }


namespace sdlplat {

void DeliverTimer(std::uintptr_t token) {
  if (token == 0) return;
  for (TTimer::Impl* t : g_timers) {
    if (t->token != token) continue;
    TTimer* timer = t->owner;
    if (timer->Enabled() && timer->OnTimer) timer->OnTimer(timer);
    return;
  }
}

}  // namespace sdlplat
