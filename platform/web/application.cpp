// The application object and its message loop in a browser page: the queue that browser
// events land in, the waits that hand the thread back to the browser, and dispatching each
// event to the form it names.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/forms.h"
#include "platform/web/web_internal.h"

namespace {

std::vector<TForm*> g_forms;
bool g_initialized = false;
int g_loopDepth = 0;

// A fixed ring: browser callbacks post into it and allocate nothing. Far more than can
// pile up between two frames; beyond it events are dropped, as a full desktop queue does.
constexpr std::size_t QueueCapacity = 256;
std::array<webplat::TEvent, QueueCapacity> g_queue;
std::size_t g_head = 0, g_count = 0;

EM_JS(int, kw_has_page, (), { return KalvernPage.hasPage ? 1 : 0; });
EM_JS(int, kw_page_focused, (), {
  return (document.hasFocus() && document.visibilityState === 'visible') ? 1 : 0;
});
EM_ASYNC_JS(void, kw_wait_event, (double timeoutMs), { await KalvernPage.waitEvent(timeoutMs); });
EM_ASYNC_JS(void, kw_wait_frame, (), { await KalvernPage.waitFrame(); });
EM_JS(void, kw_wake, (), { KalvernPage.wake(); });
EM_JS(void, kw_ended, (const char* text), { KalvernPage.ended(UTF8ToString(text)); });

}  // namespace

namespace webplat {

bool PageAvailable() {
  static const bool page = kw_has_page() != 0;
  return page;
}

double NowMs() { return emscripten_get_now(); }

bool PostEvent(const TEvent& ev) {
  if (g_count == QueueCapacity) return false;
  g_queue[(g_head + g_count) % QueueCapacity] = ev;
  ++g_count;
  return true;
}

bool TakeEvent(TEvent& ev) {
  if (g_count == 0) return false;
  ev = g_queue[g_head];
  g_head = (g_head + 1) % QueueCapacity;
  --g_count;
  return true;
}

void ForgetEvents(HWND form) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < g_count; ++i) {
    const TEvent ev = g_queue[(g_head + i) % QueueCapacity];
    if (ev.Form != form) g_queue[(g_head + kept++) % QueueCapacity] = ev;
  }
  g_count = kept;
}

void WaitForEvent(double timeoutMs) { kw_wait_event(timeoutMs); }
void WaitForFrame() { kw_wait_frame(); }

void RegisterForm(TForm* form) { g_forms.push_back(form); }
void UnregisterForm(TForm* form) { std::erase(g_forms, form); }

TForm* FormForWindow(HWND handle) {
  if (handle == 0) return nullptr;
  for (TForm* f : g_forms)
    if (f->Handle() == handle) return f;
  return nullptr;
}

TForm* TopForm() {
  TForm* top = nullptr;
  for (TForm* f : g_forms)
    if (f->impl()->visible && (!top || f->impl()->shownOrder > top->impl()->shownOrder)) top = f;
  return top;
}

LoopScope::LoopScope() { ++g_loopDepth; }
LoopScope::~LoopScope() { --g_loopDepth; }

}  // namespace webplat

TApplication Application;

// ---- browser events ----------------------------------------------------------------------

namespace {

using webplat::TEvent;
using webplat::TEventKind;

// The virtual-key code of a key event. DOM key codes equal the desktop's virtual-key codes
// for every key the game reads; a letter is taken from the character the key types, so
// the active layout decides which key is Z.
int VirtualKey(const EmscriptenKeyboardEvent& e) {
  if (e.key[0] != '\0' && e.key[1] == '\0' && std::isalpha(static_cast<unsigned char>(e.key[0])))
    return std::toupper(static_cast<unsigned char>(e.key[0]));
  const unsigned long code = e.keyCode;
  return code > 0 && code < 256 ? static_cast<int>(code) : 0;
}

// Keys the game reads: the page must neither scroll on them nor hand them to the
// browser's own shortcuts while the game has them.
bool GameKey(int vk) {
  switch (vk) {
    case 0x0D: case 0x10: case 0x1B: case 0x20: case 0x25: case 0x26: case 0x27: case 0x28:
    case 'A': case 'D': case 'W': case 'Y': case 'Z':
      return true;
    default:
      return false;
  }
}

TShiftState ShiftOf(const EmscriptenKeyboardEvent& e) {
  TShiftState s = 0;
  if (e.shiftKey) s |= ssShift;
  if (e.altKey) s |= ssAlt;
  if (e.ctrlKey) s |= ssCtrl;
  return s;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* /*user*/) {
  const int vk = VirtualKey(*e);
  if (vk == 0) return EM_FALSE;
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  webplat::SetKeyState(vk, down, e->repeat != 0);
  // Alt+Enter toggles fullscreen (F11 is the browser's own); a held key's repeats do not.
  // It is done here, inside the browser's key event, which the browser requires.
  if (down && !e->repeat && e->altKey && vk == 0x0D) {
    if (TForm* main = Application.MainForm()) main->SetFullScreen(!main->FullScreen());
  }
  if (down) {
    if (TForm* top = webplat::TopForm()) {
      webplat::PostEvent({TEventKind::Key, top->Handle(), vk, static_cast<int>(ShiftOf(*e))});
      kw_wake();
    }
  }
  return GameKey(vk) ? EM_TRUE : EM_FALSE;
}

// Leaving the page: keys released elsewhere are never reported, so none stays down.
EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* /*e*/, void* /*user*/) {
  if (type == EMSCRIPTEN_EVENT_BLUR) webplat::ClearKeyStates();
  webplat::SetPageFocused(kw_page_focused() != 0);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* e, void* /*user*/) {
  if (e->hidden) webplat::ClearKeyStates();
  webplat::SetPageFocused(kw_page_focused() != 0);
  return EM_FALSE;
}

void RouteClick(TForm& form, int x, int y) {
  const auto& controls = form.Controls();
  // Later controls lie on top of earlier ones.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    TControl* c = *it;
    const TRect& r = c->BoundsRect;
    if (c->Visible && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
      if (c->OnClick) c->OnClick(c);
      return;
    }
  }
  if (form.OnClick) form.OnClick(&form);
}

void Dispatch(const TEvent& ev) {
  TForm* f = webplat::FormForWindow(ev.Form);
  if (!f) return;
  switch (ev.Kind) {
    case TEventKind::Paint:
      f->Repaint();
      return;
    case TEventKind::Resize:
      if (f->OnResize) f->OnResize(f);
      return;
    case TEventKind::Close:
      f->Close();
      return;
    case TEventKind::Click:
      RouteClick(*f, ev.A, ev.B);
      return;
    case TEventKind::Key:
      if (f->OnKeyDown) {
        auto key = static_cast<std::uint16_t>(ev.A);
        f->OnKeyDown(f, key, static_cast<TShiftState>(ev.B));
      }
      return;
  }
}

}  // namespace

// Called by the page: a click at (x, y) in device pixels of the form's canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_click(int handle, int x, int y) {
  webplat::PostEvent({TEventKind::Click, static_cast<HWND>(handle), x, y});
}

// Called by the page: the form's window-filling canvas now has w x h device pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_resized(int handle, int w, int h) {
  TForm* f = webplat::FormForWindow(static_cast<HWND>(handle));
  if (!f || !f->impl()->fullWindow) return;
  f->impl()->clientW = w;
  f->impl()->clientH = h;
  webplat::PostEvent({TEventKind::Resize, f->Handle(), w, h});
}

// ---- application -------------------------------------------------------------------------

// A page always has its window; without one (under node) the forms simply stay unseen.
void TApplication::Initialize() {
  if (g_initialized) return;
  g_initialized = true;
  if (!webplat::PageAvailable()) return;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, OnKey);
  emscripten_set_focus_callback(window, nullptr, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  webplat::SetPageFocused(kw_page_focused() != 0);
}

TApplication::~TApplication() = default;

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

bool TApplication::HandleMessage(bool wait) {
  for (;;) {
    TEvent ev;
    if (webplat::TakeEvent(ev)) {
      Dispatch(ev);
      return true;
    }
    if (webplat::DeliverDueTimer()) return true;
    if (!wait) return false;
    const double due = webplat::NextTimerDue();
    if (!webplat::PageAvailable()) {
      // Nothing can arrive from outside: only a timer can still come, so wait for it.
      if (due < 0) return false;
      while (webplat::NowMs() < due) {
      }
      continue;
    }
    webplat::WaitForEvent(due < 0 ? -1.0 : std::max(0.0, due - webplat::NowMs()));
  }
}

void TApplication::ProcessMessages() {
  while (HandleMessage(false)) {
  }
}

// One pass per animation frame: the events that came in since the last, then one idle
// call; the browser gets the thread back between passes, so it can show the frame and
// deliver input.
void TApplication::Run() {
  if (TForm* main = MainForm()) {
    const webplat::LoopScope loop;
    main->Show();
    while (!terminated_) {
      while (!terminated_ && HandleMessage(false)) {
      }
      if (terminated_) break;
      bool done = true;
      if (OnIdle) OnIdle(this, done);
      if (terminated_) break;
      if (!done && webplat::PageAvailable()) {
        webplat::WaitForFrame();
      } else if (done) {
        HandleMessage(true);
      }
    }
  }
  DestroyForms();
  terminated_ = false;
  if (webplat::PageAvailable())
    kw_ended("The game has ended. Reload the page to play again.");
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
