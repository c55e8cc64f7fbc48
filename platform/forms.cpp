// Forms, controls, timers and the application's message loop over SDL2 windows and
// events. Everything here runs on the main thread except the SDL timer callback, which
// only posts an event carrying a token.
#include "platform/forms.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "platform/sdl_internal.h"
#include "platform/windc.h"

// ---- registries --------------------------------------------------------------------------

namespace {

// Live forms, so an event naming a window reaches its form, and a window whose form is
// gone gets nothing.
std::vector<TForm*> g_forms;

// Live timers. A timer event names a token, not a timer: the token is renewed whenever a
// timer (re)starts and cleared when it stops, so an event queued before a stop, a restart
// or the timer's destruction matches nothing and is dropped.
std::vector<TTimer::Impl*> g_timers;
std::uintptr_t g_lastTimerToken = 0;
std::atomic<Uint32> g_timerEventType{0};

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

TForm* FormForWindow(Uint32 id) {
  if (id == 0) return nullptr;
  for (TForm* f : g_forms)
    if (f->Handle() == id) return f;
  return nullptr;
}

Uint32 TimerEventType() {
  Uint32 type = g_timerEventType.load();
  if (type == 0) {
    type = SDL_RegisterEvents(1);
    g_timerEventType.store(type);
  }
  return type;
}

// Runs on SDL's timer thread: it touches no timer, only posts the token for the loop.
Uint32 TimerCallback(Uint32 interval, void* param) {
  SDL_Event ev{};
  ev.type = g_timerEventType.load();
  ev.user.data1 = param;
  SDL_PushEvent(&ev);
  return interval;  // periodic, like the desktop timer
}

}  // namespace

// After the registries, so it is destroyed before them: forms left at exit still find
// the list they leave.
TApplication Application;

// ---- forms -------------------------------------------------------------------------------

struct TForm::Impl {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  // The last client size seen while not minimised; reported while minimised.
  int clientW = 0, clientH = 0;
  TColor color = 0xF0F0F0;  // the desktop's default face colour until a form sets its own
  bool doubleBuffered = false;
  TPosition position = TPosition::poDesigned;
  bool shownOnce = false;
  bool keyPreview = false;
  bool inModal = false;
  bool repaintPosted = false;
  std::string caption;
  // Erase and control painting go here before reaching the window; made on first need.
  std::unique_ptr<TBitmap> surface;

  void RefreshSize() {
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) return;
    SDL_GetWindowSize(window, &clientW, &clientH);
  }
  void Centre() {
    if (window) SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  void PostRepaint() {
    if (repaintPosted || !window) return;
    repaintPosted = true;
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    ev.window.windowID = id;
    SDL_PushEvent(&ev);
  }
};

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  // Hidden until shown; no ALLOW_HIGHDPI, so window sizes are physical pixels.
  impl_->window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                                   480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (impl_->window) {
    impl_->id = SDL_GetWindowID(impl_->window);
    SDL_GetWindowSize(impl_->window, &impl_->clientW, &impl_->clientH);
  }
  g_forms.push_back(this);
}

TForm::~TForm() {
  std::erase(g_forms, this);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

HWND TForm::Handle() const { return impl_->id; }

int TForm::ClientWidth() const {
  impl_->RefreshSize();
  return impl_->clientW;
}

int TForm::ClientHeight() const {
  impl_->RefreshSize();
  return impl_->clientH;
}

void TForm::SetClientSize(int w, int h) {
  if (w <= 0 || h <= 0) return;
  impl_->clientW = w;
  impl_->clientH = h;
  if (impl_->window) SDL_SetWindowSize(impl_->window, w, h);
}

void TForm::SetColor(TColor c) { impl_->color = c; }

// The window surface is presented whole by BitBlt; there is no second buffer to switch.
void TForm::SetDoubleBuffered(bool on) { impl_->doubleBuffered = on; }

void TForm::SetPosition(TPosition p) {
  impl_->position = p;
  if (p == TPosition::poScreenCenter && Visible()) impl_->Centre();
}

void TForm::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, caption.c_str());
}

std::string TForm::Caption() const { return impl_->caption; }

void TForm::SetBorderStyle(TBorderStyle b) {
  if (!impl_->window) return;
  const SDL_bool sizeable = b == TBorderStyle::bsSizeable ? SDL_TRUE : SDL_FALSE;
  SDL_SetWindowBordered(impl_->window, sizeable);
  // A window without a border has no edge to drag either.
  SDL_SetWindowResizable(impl_->window, sizeable);
}

void TForm::SetFormStyle(TFormStyle s) {
  if (impl_->window)
    SDL_SetWindowAlwaysOnTop(impl_->window, s == TFormStyle::fsStayOnTop ? SDL_TRUE : SDL_FALSE);
}

// Key events always reach the form: no control here takes the keyboard, so previewing
// changes nothing about who sees a key.
void TForm::SetKeyPreview(bool on) { impl_->keyPreview = on; }

void TForm::SetIcon(const std::uint32_t* rgba, int w, int h) {
  if (!impl_->window || !rgba || w <= 0 || h <= 0) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(rgba), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(impl_->window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void TForm::Show() {
  if (!impl_->window) return;
  if (!impl_->shownOnce) {
    impl_->shownOnce = true;
    if (impl_->position == TPosition::poScreenCenter) impl_->Centre();
  }
  SDL_ShowWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
}

void TForm::Hide() {
  if (impl_->window) SDL_HideWindow(impl_->window);
}

bool TForm::Visible() const {
  return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0;
}

void TForm::Close() {
  if (OnClose) OnClose(this);
  if (impl_->inModal) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
  } else if (Application.MainForm() == this) {
    // The loop finishes its current pass first, so a frame that closes still completes.
    Application.Terminate();
  } else {
    Hide();
  }
}

int TForm::ShowModal() {
  if (!impl_->window) return mrCancel;
  modalResult_ = mrNone;
  struct ModalScope {
    Impl& impl;
    explicit ModalScope(Impl& i) : impl(i) { impl.inModal = true; }
    ~ModalScope() { impl.inModal = false; }
  } scope(*impl_);
  const LoopScope loop;
  Show();
  // Only events drive a modal form: no idle calls, so the game's frames do not run.
  while (modalResult_ == mrNone) {
    if (Application.Terminated() || !Application.HandleMessage(true)) {
      modalResult_ = mrCancel;
      break;
    }
  }
  Hide();
  return modalResult_;
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TForm::Repaint() {
  impl_->repaintPosted = false;
  bool erased = false;
  if (OnEraseBkgnd) {
    TMessage m;
    m.Msg = WM_ERASEBKGND;
    OnEraseBkgnd(m);
    erased = m.Result != 0;
  }
  // A form that erases itself and has no controls (the game window) does all its drawing
  // in OnPaint, so nothing is drawn or presented here that the frame would overwrite.
  if (!erased || !controls_.empty()) {
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    if (cw > 0 && ch > 0) {
      if (!impl_->surface) impl_->surface = std::make_unique<TBitmap>();
      TBitmap& surface = *impl_->surface;
      if (surface.Width() != cw || surface.Height() != ch) surface.SetSize(cw, ch);
      if (!erased) {
        surface.Canvas().Brush.Color = impl_->color;
        surface.Canvas().FillRect(TRect{0, 0, cw, ch});
      }
      for (TControl* c : controls_)
        if (c->Visible) c->Paint(surface);
      const HDC dc = GetDC(Handle());
      BitBlt(dc, 0, 0, cw, ch, surface, 0, 0, SRCCOPY);
      ReleaseDC(Handle(), dc);
    }
  }
  if (OnPaint) OnPaint(this);
}

// ---- controls ----------------------------------------------------------------------------

TControl::TControl(TForm* parent) : parent_(parent) { parent_->controls_.push_back(this); }

TControl::~TControl() { std::erase(parent_->controls_, this); }

void TControl::Invalidate() { parent_->impl()->PostRepaint(); }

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
    if (const Uint32 type = TimerEventType(); type == 0 || type == static_cast<Uint32>(-1)) return;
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

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  impl_->Restart();
}

void TTimer::SetEnabled(bool on) {
  enabled_ = on;
  impl_->Restart();
}

// ---- event dispatch ----------------------------------------------------------------------

namespace {

void DeliverTimer(std::uintptr_t token) {
  if (token == 0) return;
  for (TTimer::Impl* t : g_timers) {
    if (t->token != token) continue;
    TTimer* timer = t->owner;
    if (timer->Enabled() && timer->OnTimer) timer->OnTimer(timer);
    return;
  }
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

TShiftState ShiftFromMod(Uint16 mod) {
  TShiftState s = 0;
  if (mod & KMOD_SHIFT) s |= ssShift;
  if (mod & KMOD_ALT) s |= ssAlt;
  if (mod & KMOD_CTRL) s |= ssCtrl;
  return s;
}

void HandleWindowEvent(TForm& form, const SDL_WindowEvent& ev) {
  switch (ev.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      form.Repaint();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      form.impl()->RefreshSize();
      if (form.OnResize) form.OnResize(&form);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      form.Close();
      break;
    default:
      break;
  }
}

void Dispatch(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:  // an interrupt or the session ending; window closes come as CLOSE
      Application.Terminate();
      return;
    case SDL_WINDOWEVENT:
      if (TForm* f = FormForWindow(ev.window.windowID)) HandleWindowEvent(*f, ev.window);
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button != SDL_BUTTON_LEFT) return;
      if (TForm* f = FormForWindow(ev.button.windowID)) RouteClick(*f, ev.button.x, ev.button.y);
      return;
    case SDL_KEYDOWN:
      if (TForm* f = FormForWindow(ev.key.windowID); f && f->OnKeyDown) {
        const int vk = sdlplat::VirtualKeyFromKeycode(ev.key.keysym.sym);
        if (vk == 0) return;
        auto key = static_cast<std::uint16_t>(vk);
        f->OnKeyDown(f, key, ShiftFromMod(ev.key.keysym.mod));
      }
      return;
    default:
      if (ev.type == g_timerEventType.load() && ev.type != 0)
        DeliverTimer(reinterpret_cast<std::uintptr_t>(ev.user.data1));
      return;
  }
}

}  // namespace

// ---- application -------------------------------------------------------------------------

namespace {

bool IsNamed(const char* name, const char* what) { return std::strcmp(name, what) == 0; }

// Starts SDL's video on a driver that shows windows to someone. SDL would otherwise fall
// back to its offscreen driver when there is no display, and the game would run unseen;
// a driver named in SDL_VIDEODRIVER (the tests' dummy, say) is used as asked.
bool InitVideo(char* error, std::size_t size) {
  auto fail = [&] {
    if (error[0] == '\0') std::snprintf(error, size, "%s", SDL_GetError());
    return false;
  };
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return fail();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && *asked) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 || fail();
  // libwayland complains on stderr by itself when it has no runtime directory to look in.
  const bool waylandQuiet = std::getenv("XDG_RUNTIME_DIR") != nullptr;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (IsNamed(name, "offscreen") || IsNamed(name, "dummy") || IsNamed(name, "evdev")) continue;
    if (IsNamed(name, "wayland") && !waylandQuiet) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (ok) return true;
    fail();  // keeps the first driver's reason: it names what the user most likely lacks
  }
  if (error[0] == '\0') std::snprintf(error, size, "no video driver available");
  return false;
}

}  // namespace

void TApplication::Initialize() {
  if (g_initialized) return;
  // Without a GPU the accelerated framebuffer is a texture upload per frame; the plain
  // shared-memory surface presents far faster, and with a GPU the copy is cheap anyway.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A windowed game should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Closing the splash (the only window at that moment) must not end the program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The click that brings the splash to the front also counts as a click on it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#ifdef _WIN32
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
  char error[256] = "";
  if (!InitVideo(error, sizeof error)) {
    std::fprintf(stderr, "kalvern: cannot open a display (%s)\n", error);
    std::exit(1);
  }
  g_initialized = true;
  // Keys are read as keys; text input would only bring IME windows and extra events.
  SDL_StopTextInput();
  TimerEventType();
  // Xlib ends the process with exit() from inside its handler when the display goes
  // away mid-run. Nothing may touch the dead connection or free what the audio callback
  // still reads after that, so the forms are left to the system then.
  std::atexit([] { g_exitingFromLoop = g_loopDepth > 0; });
}

TApplication::~TApplication() {
  if (!g_exitingFromLoop) return;  // the members free the forms as usual
  for (std::unique_ptr<TForm>& form : forms_) (void)form.release();
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

bool TApplication::HandleMessage(bool wait) {
  SDL_Event ev;
  const int got = wait ? SDL_WaitEvent(&ev) : SDL_PollEvent(&ev);
  if (got == 0) return false;
  Dispatch(ev);
  return true;
}

void TApplication::ProcessMessages() {
  while (HandleMessage(false)) {
  }
}

void TApplication::Run() {
  if (TForm* main = MainForm()) {
    const LoopScope loop;
    main->Show();
    while (!terminated_) {
      if (HandleMessage(false)) continue;
      bool done = true;
      if (OnIdle) OnIdle(this, done);
      if (done && !terminated_) HandleMessage(true);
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
