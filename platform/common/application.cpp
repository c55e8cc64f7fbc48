// The application object and its message loop over the driver's event pump: starting the
// display, the idle-driven loop, timers serviced between events, and the destroy order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/toolkit.h"
#include "platform/forms.h"

namespace {

bool g_initialized = false;
// Nesting of Run and modal loops, and whether the process is ending inside one of them.
int g_loopDepth = 0;
bool g_exitingFromLoop = false;

struct LoopScope {
  LoopScope() { ++g_loopDepth; }
  ~LoopScope() { --g_loopDepth; }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;
};

// An interrupt, SIGTERM or the session ending: the loop stops after its current pass.
struct SystemEventsToApplication final : drv::SystemEvents {
  void QuitRequested() override { Application.Terminate(); }
  // The system holds the pump in a loop of its own: the timers due, then one idle pass, as
  // Run's loop would make them. Its Done is not needed: the driver calls again.
  void IdleInModalLoop() override {
    while (!Application.Terminated() && platcommon::DeliverDueTimer()) {
    }
    bool done = true;
    if (Application.OnIdle && !Application.Terminated()) Application.OnIdle(&Application, done);
  }
} g_systemEvents;

}  // namespace

// Before the application, so that forms left at exit still find the registry they leave.
namespace {
std::vector<TForm*> g_forms;
}  // namespace

namespace platcommon {
void RegisterForm(TForm* form) { g_forms.push_back(form); }
void UnregisterForm(TForm* form) { std::erase(g_forms, form); }

TForm::Impl* FormForWindow(HWND window) {
  if (window == 0) return nullptr;
  for (TForm* f : g_forms)
    if (f->Handle() == window) return f->impl();
  return nullptr;
}
}  // namespace platcommon

TApplication Application;

void TApplication::Initialize() {
  if (g_initialized) return;
  drv::Driver& d = drv::Active();
  std::string error;
  if (!d.StartUp(error)) {
    std::fprintf(stderr, "kalvern: cannot open a display (%s)\n", error.c_str());
    std::exit(1);
  }
  g_initialized = true;
  d.SetSystemEvents(&g_systemEvents);
  // A display that goes away mid-run may end the process with exit() from inside the
  // system's own handler. Nothing may touch the dead connection or free what the audio
  // callback still reads after that, so the forms are left to the system then.
  std::atexit([] { g_exitingFromLoop = g_loopDepth > 0; });
}

TApplication::~TApplication() {
  if (!g_exitingFromLoop) return;  // the members free the forms as usual
  for (std::unique_ptr<TForm>& form : forms_) (void)form.release();
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

bool TApplication::HandleMessage(bool wait) {
  drv::Driver& d = drv::Active();
  for (;;) {
    if (d.PumpEvent(0)) return true;
    if (platcommon::DeliverDueTimer()) return true;
    if (!wait) return false;
    // Wait for the next event, but no longer than until the next timer is due.
    const std::int64_t due = platcommon::NextTimerDue();
    int timeoutMs = -1;
    if (due >= 0) {
      const std::int64_t ticks = std::max<std::int64_t>(0, due - d.ClockTicks());
      const std::int64_t rate = d.ClockRate();
      timeoutMs = static_cast<int>(std::min<std::int64_t>((ticks * 1000 + rate - 1) / rate, 1 << 30));
    }
    if (d.PumpEvent(timeoutMs)) return true;
    // A wait without limit that ends with nothing: nothing can come any more.
    if (due < 0) return false;
  }
}

// Only the timers due when the call began: a timer whose event takes longer than its
// interval (a slow machine) would otherwise be due again at every pass, and the call would
// never return.
void TApplication::ProcessMessages() {
  drv::Driver& d = drv::Active();
  const std::int64_t start = d.ClockTicks();
  while (d.PumpEvent(0) || platcommon::DeliverDueTimer(start)) {
  }
}

void TApplication::Run() {
  if (TForm* main = MainForm()) {
    const LoopScope loop;
    drv::Driver& d = drv::Active();
    main->Show();
    while (!terminated_) {
      if (HandleMessage(false)) continue;
      bool done = true;
      if (OnIdle) OnIdle(this, done);
      if (terminated_) break;
      if (done) {
        HandleMessage(true);
      } else if (d.FramesByWait()) {
        d.WaitFrame();  // the browser shows the frame and brings input meanwhile
      }
    }
  }
  DestroyForms();
  // Ready to run again: the tests run several loops in one process.
  terminated_ = false;
}

void TApplication::Terminate() { terminated_ = true; }

void TApplication::DestroyForms() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DoDestroy();
  while (!forms_.empty()) {
    std::unique_ptr<TForm> last = std::move(forms_.back());
    forms_.pop_back();
    last.reset();
  }
}

namespace platcommon {
// For ShowModal (forms.cpp): a modal loop counts as a loop the process may end inside.
void EnterLoop() { ++g_loopDepth; }
void LeaveLoop() { --g_loopDepth; }
}  // namespace platcommon
