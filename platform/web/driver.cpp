// The web driver's system, event pump and input: the clock, the waits that hand the thread
// back to the browser, the queue that browser events land in, and the keys, focus and
// pads as the page's events and the Gamepad API leave them.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/poll_keys.h"
#include "platform/common/embedded_table.h"
#include "platform/web/web_driver.h"

// For the POSIX file calls (platform/common/files_posix.cpp): node's file system reads an
// opened file by position, which a pipe or a terminal refuses; this one goes in order.
EM_JS(void, kalvern_read_in_order, (int fd), {
  const stream = FS.getStream(fd);
  if (stream) stream.seekable = false;
});

namespace {

EM_JS(int, kw_has_page, (), { return KalvernPage.hasPage ? 1 : 0; });
EM_JS(int, kw_page_focused, (), {
  return (document.hasFocus() && document.visibilityState === 'visible') ? 1 : 0;
});
EM_ASYNC_JS(void, kw_wait_event, (double timeoutMs), { await KalvernPage.waitEvent(timeoutMs); });
EM_ASYNC_JS(void, kw_wait_frame, (), { await KalvernPage.waitFrame(); });
EM_JS(void, kw_wake, (), { KalvernPage.wake(); });
// Writes connected, the ten buttons, the stick's x and y and the two triggers to out.
EM_JS(void, kw_read_pad, (int index, float* out), { KalvernPage.readPad(index, out); });
// Writes the script's full path (empty in a page) to buf; returns its length in bytes.
EM_JS(int, kw_program_path, (char* buf, int size), {
  let p = "";
  if (typeof process !== 'undefined' && process.argv && process.argv[1] && typeof require === 'function')
    p = require('path').resolve(process.argv[1]);
  stringToUTF8(p, buf, size);
  return lengthBytesUTF8(p);
});

// Far more than can pile up between two frames; beyond it events are dropped, as a full
// desktop queue drops them.
constexpr std::size_t QueueCapacity = 256;
std::array<webplat::Event, QueueCapacity> g_queue;
std::size_t g_head = 0, g_count = 0;

bool TakeEvent(webplat::Event& ev) {
  if (g_count == 0) return false;
  ev = g_queue[g_head];
  g_head = (g_head + 1) % QueueCapacity;
  --g_count;
  return true;
}

drv::SystemEvents* g_system = nullptr;
bool g_started = false;
bool g_pageFocused = false;
std::uint64_t g_focusMoves = 0;
// A key's count of the focus's moves when it was queued, while its event is reported.
const std::uint64_t* g_reportedMoves = nullptr;
std::array<bool, 256> g_down{};
std::array<bool, 256> g_held{};  // down since before the top window last changed

// The virtual-key code of a key event. DOM key codes equal the desktop's virtual-key codes
// for every key the game reads; a letter is taken from the character the key types, so
// the active layout decides which key is Z. A layout without Latin letters types none,
// and then the key's place (its DOM code) stands in.
int VirtualKey(const EmscriptenKeyboardEvent& e) {
  const auto k0 = static_cast<unsigned char>(e.key[0]);
  if (k0 != '\0' && e.key[1] == '\0' && std::isalpha(k0)) return std::toupper(k0);
  if (std::string_view code = e.code; code.size() == 4 && code.substr(0, 3) == "Key" &&
                                      e.key[0] != '\0' && e.key[1] != '\0' &&
                                      static_cast<unsigned char>(e.key[0]) >= 0x80)
    return code[3];
  const unsigned long vk = e.keyCode;
  return vk > 0 && vk < 256 ? static_cast<int>(vk) : 0;
}

// Keys the game reads: the page must neither scroll on them nor hand them to the
// browser's own shortcuts while the game has them.
bool GameKey(int vk) {
  return std::any_of(std::begin(KeyBindings), std::end(KeyBindings),
                     [vk](const TKeyBinding& key) { return key.Vk == vk; });
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* /*user*/) {
  const int vk = VirtualKey(*e);
  if (vk == 0) return EM_FALSE;
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  webplat::SetKeyState(vk, down, e->repeat != 0);
  if (down) {
    if (webplat::Win* top = webplat::TopWindow()) {
      const int shift = (e->shiftKey ? 1 : 0) | (e->altKey ? 2 : 0) | (e->ctrlKey ? 4 : 0);
      webplat::PostEvent({webplat::EventKind::Key, top->handle, vk, shift, e->repeat != 0});
    }
  }
  return GameKey(vk) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* /*e*/, void* /*user*/) {
  webplat::PageFocusChanged(type == EMSCRIPTEN_EVENT_BLUR, kw_page_focused() != 0);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* e, void* /*user*/) {
  webplat::PageFocusChanged(e->hidden != 0, kw_page_focused() != 0);
  return EM_FALSE;
}

bool InRange(int vk) { return vk >= 0 && vk < 256; }

// The fingers down, and those that lifted before a read saw them; by start, oldest first.
struct Touch {
  drv::Window window = 0;  // 0: a free slot
  TTouchPoint point{};
  std::uint64_t order = 0;
  bool seen = false;  // a read has reported it
};
std::array<Touch, MaxTouchPoints> g_touches{};
std::uint64_t g_touchCount = 0;

void Dispatch(const webplat::Event& ev) {
  if (ev.kind == webplat::EventKind::Quit) {
    if (g_system) g_system->QuitRequested();
    return;
  }
  webplat::Win* w = webplat::FindWindow(ev.window);
  if (!w || !w->events) return;
  switch (ev.kind) {
    case webplat::EventKind::Paint:
      w->paintPosted = false;
      w->events->Paint();
      return;
    case webplat::EventKind::Resize:
      w->events->Resized(ev.a, ev.b);
      return;
    case webplat::EventKind::Click:
      w->events->Click(ev.a, ev.b);
      return;
    case webplat::EventKind::Key:
      g_reportedMoves = &ev.focusMoves;
      w->events->KeyDown(ev.a, static_cast<std::uint32_t>(ev.b), ev.repeat);
      g_reportedMoves = nullptr;
      return;
    case webplat::EventKind::Close:
      w->events->CloseRequested();
      return;
    case webplat::EventKind::Quit:
      return;
  }
}

}  // namespace

namespace webplat {

bool PageAvailable() {
  static const bool page = kw_has_page() != 0;
  return page;
}

double NowMs() { return emscripten_get_now(); }

bool PostEvent(const Event& ev) {
  if (g_count == QueueCapacity) return false;
  Event& queued = g_queue[(g_head + g_count) % QueueCapacity];
  queued = ev;
  queued.focusMoves = g_focusMoves;
  ++g_count;
  if (PageAvailable()) kw_wake();
  return true;
}

void ForgetEvents(drv::Window w) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < g_count; ++i) {
    const Event ev = g_queue[(g_head + i) % QueueCapacity];
    if (ev.window != w) g_queue[(g_head + kept++) % QueueCapacity] = ev;
  }
  g_count = kept;
}

void SetKeyState(int vk, bool down, bool repeat) {
  if (!InRange(vk)) return;
  const auto i = static_cast<std::size_t>(vk);
  g_down[i] = down;
  if (!down || !repeat) g_held[i] = false;
}

void ClearKeyStates() {
  g_down.fill(false);
  g_held.fill(false);
}

void ForgetHeldKeys() { g_held = g_down; }

// Leaving the page: keys released elsewhere are never reported, so none stays down. A blur
// counts as a move even where the page keeps the focus (from one of its elements to the
// next): that costs no more than a press not yet read.
void PageFocusChanged(bool left, bool focused) {
  if (left) {
    ClearKeyStates();
    ForgetTouches(0);
  }
  if (left || focused != g_pageFocused) FocusMoved();
  g_pageFocused = focused;
}

void FocusMoved() { ++g_focusMoves; }

void TouchEvent(drv::Window w, std::uint32_t id, int x, int y, int phase) {
  Touch* t = nullptr;
  for (Touch& s : g_touches)
    if (s.window == w && s.point.Id == id && s.point.Down) t = &s;
  if (phase == 0) {
    if (!t)
      for (Touch& s : g_touches)
        if (s.window == 0) {
          t = &s;
          break;
        }
    if (!t) return;  // more fingers than a hand has: the extra ones are not followed
    *t = Touch{w, {id, x, y, true}, ++g_touchCount, false};
    return;
  }
  if (!t) return;
  t->point.X = x;
  t->point.Y = y;
  if (phase == 2) {
    t->point.Down = false;
    if (t->seen) *t = Touch{};  // reported while down: nothing more to say
  }
}

void ForgetTouches(drv::Window w) {
  for (Touch& t : g_touches)
    if (w == 0 || t.window == w) t = Touch{};
}

// ---- system --------------------------------------------------------------------------------

// A page always has its window; without one (under node) windows exist but stay unseen.
bool WebDriver::StartUp(std::string& /*error*/) {
  if (g_started) return true;
  g_started = true;
  // Without a page nothing else can have the keys: the window on top has them.
  if (!PageAvailable()) {
    g_pageFocused = true;
    return true;
  }
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, OnKey);
  emscripten_set_focus_callback(window, nullptr, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  g_pageFocused = kw_page_focused() != 0;
  return true;
}

// Microseconds: finer than any browser reports the clock (they round it to between 5 and
// 100 microseconds), so no reading is lost to the counter's own step.
std::int64_t WebDriver::ClockTicks() { return static_cast<std::int64_t>(std::floor(NowMs() * 1000)); }
std::int64_t WebDriver::ClockRate() { return 1'000'000; }

// A page's one thread cannot block: there the call returns at once, and the processor is
// given back where the frame loop waits for the next animation frame. Without a page
// (under node) nothing else could run meanwhile, so the time is waited out.
void WebDriver::SleepMs(std::uint32_t ms) {
  if (PageAvailable()) return;
  const double until = NowMs() + ms;
  while (NowMs() < until) {
  }
}

void WebDriver::SleepTicks(std::int64_t ticks) {
  if (PageAvailable() || ticks <= 0) return;
  const double until = NowMs() + static_cast<double>(ticks) / 1000;
  while (NowMs() < until) {
  }
}

// In a page the page is the program, and the module's file system holds nothing beside
// it. Under node (the tests) it is the script node runs, so files beside it are the
// build's, as beside a desktop executable.
std::string WebDriver::ExecutablePath() {
  char buf[4096];
  const int n = kw_program_path(buf, sizeof buf);
  if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "/kalvern";
  return std::string(buf, static_cast<std::size_t>(n));
}

bool WebDriver::FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) {
  return platcommon::FindInResourceTable(name, data, size);
}

// ---- event pump ----------------------------------------------------------------------------

void WebDriver::SetSystemEvents(drv::SystemEvents* events) { g_system = events; }

// Without a page nothing can arrive from outside: a wait with a limit is waited out (a
// timer of the caller's may be due at its end), one without returns at once.
bool WebDriver::PumpEvent(int timeoutMs) {
  Event ev;
  if (TakeEvent(ev)) {
    Dispatch(ev);
    return true;
  }
  if (timeoutMs == 0) return false;
  if (!PageAvailable()) {
    if (timeoutMs > 0) SleepMs(static_cast<std::uint32_t>(timeoutMs));
    return false;
  }
  kw_wait_event(timeoutMs);
  if (!TakeEvent(ev)) return false;
  Dispatch(ev);
  return true;
}

bool WebDriver::FramesByWait() { return PageAvailable(); }

void WebDriver::WaitFrame() {
  if (PageAvailable()) kw_wait_frame();
}

// ---- input ---------------------------------------------------------------------------------

bool WebDriver::KeyIsDown(int vk) {
  if (!InRange(vk)) return false;
  const auto i = static_cast<std::size_t>(vk);
  return g_down[i] && !g_held[i];
}

// The window on top has the keys while the page has the input focus and is visible.
drv::Window WebDriver::FocusWindow() {
  if (!g_pageFocused) return 0;
  const Win* top = TopWindow();
  return top ? top->handle : 0;
}

std::uint64_t WebDriver::FocusMoves() { return g_reportedMoves ? *g_reportedMoves : g_focusMoves; }

// The index-th pad the browser lays out in its standard mapping; pads it cannot lay out
// that way are left alone.
void WebDriver::ReadGamepad(int index, TGamepad& state) {
  if (!PageAvailable()) return;
  float v[15] = {};
  kw_read_pad(index, v);
  state.Connected = v[0] > 0.5f;
  if (!state.Connected) return;
  bool* const buttons[] = {&state.DpadLeft, &state.DpadRight, &state.DpadUp, &state.DpadDown,
                           &state.A, &state.B, &state.X, &state.Y, &state.Start, &state.Back};
  for (int i = 0; i < 10; ++i) *buttons[i] = v[1 + i] > 0.5f;
  state.LeftX = v[11];
  state.LeftY = v[12];
  state.LeftTrigger = v[13];
  state.RightTrigger = v[14];
}

int WebDriver::ReadTouches(drv::Window w, TTouchPoint* points, int max) {
  int n = 0;
  std::uint64_t after = 0;
  // Oldest first: each pass takes the next oldest of this window's.
  while (n < max) {
    Touch* next = nullptr;
    for (Touch& t : g_touches)
      if (t.window == w && w != 0 && t.order > after && (!next || t.order < next->order)) next = &t;
    if (!next) break;
    after = next->order;
    points[n++] = next->point;
    next->seen = true;
  }
  for (Touch& t : g_touches)
    if (t.window == w && t.seen && !t.point.Down) t = Touch{};
  return n;
}

}  // namespace webplat

// Called by the page: a finger went down (0), moved (1) or lifted (2) at (x, y) in device
// pixels of the window's canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_touch(int handle, int id, int x, int y, int phase) {
  webplat::TouchEvent(static_cast<drv::Window>(handle), static_cast<std::uint32_t>(id), x, y, phase);
}

drv::Driver& drv::SystemDriver() {
  static webplat::WebDriver driver;
  return driver;
}
