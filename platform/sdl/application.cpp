// The application object and its message loop over SDL2 events: starting video, the
// idle-driven loop, and dispatching each event to the form or timer it names.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/forms.h"
#include "platform/sdl/sdl_internal.h"

namespace {

std::vector<TForm*> g_forms;

bool g_initialized = false;
// Nesting of Run and modal loops, and whether the process is ending inside one of them.
int g_loopDepth = 0;
bool g_exitingFromLoop = false;

}  // namespace

namespace sdlplat {

void RegisterForm(TForm* form) { g_forms.push_back(form); }
void UnregisterForm(TForm* form) { std::erase(g_forms, form); }

TForm* FormForWindow(Uint32 id) {
  if (id == 0) return nullptr;
  for (TForm* f : g_forms)
    if (f->Handle() == id) return f;
  return nullptr;
}

LoopScope::LoopScope() { ++g_loopDepth; }
LoopScope::~LoopScope() { --g_loopDepth; }

}  // namespace sdlplat

// After the registries, so it is destroyed before them: forms left at exit still find
// the list they leave.
TApplication Application;

// ---- event dispatch ----------------------------------------------------------------------

namespace {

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
      form.impl()->exposed = true;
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

// F11, or Enter with Alt: the fullscreen toggle. Repeats of a held key are not presses.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return false;
  const SDL_Keycode sym = key.keysym.sym;
  return sym == SDLK_F11 ||
         ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0);
}

void Dispatch(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:  // an interrupt or the session ending; window closes come as CLOSE
      Application.Terminate();
      return;
    case SDL_WINDOWEVENT:
      if (TForm* f = sdlplat::FormForWindow(ev.window.windowID)) HandleWindowEvent(*f, ev.window);
      return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      sdlplat::HandleGamepadEvent(ev);
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button != SDL_BUTTON_LEFT) return;
      if (TForm* f = sdlplat::FormForWindow(ev.button.windowID)) RouteClick(*f, ev.button.x, ev.button.y);
      return;
    case SDL_KEYDOWN:
      if (TForm* main = Application.MainForm();
          main && main->Handle() == ev.key.windowID && IsFullScreenToggle(ev.key))
        main->SetFullScreen(!main->FullScreen());
      if (TForm* f = sdlplat::FormForWindow(ev.key.windowID); f && f->OnKeyDown) {
        const int vk = sdlplat::VirtualKeyFromKeysym(ev.key.keysym);
        if (vk == 0) return;
        auto key = static_cast<std::uint16_t>(vk);
        f->OnKeyDown(f, key, ShiftFromMod(ev.key.keysym.mod));
      }
      return;
    default:
      if (const Uint32 timerType = sdlplat::TimerEventType(); ev.type == timerType && timerType != 0)
        sdlplat::DeliverTimer(reinterpret_cast<std::uintptr_t>(ev.user.data1));
      return;
  }
}

}  // namespace

// ---- application -------------------------------------------------------------------------

namespace {

// Sees every event as it is queued, before anyone reads it. SDL marks a window's surface
// for rebuilding (the rebuild frees it) exactly when it queues the window's size change,
// so a bitmap drawing into that surface gives it up here, even when several size
// changes arrive in one pump. Timer events are queued from SDL's timer thread and are
// only looked at.
int WatchWindowMemory(void* /*unused*/, SDL_Event* ev) {
  if (ev->type == SDL_WINDOWEVENT && ev->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    if (TForm* f = sdlplat::FormForWindow(ev->window.windowID)) f->impl()->ReclaimSurface();
  return 0;
}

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

// A standard descriptor that whoever started us left closed would go to the next file or
// socket opened (the X connection, say), and the first message a library writes to
// stderr would land in that. Each closed one is held on /dev/null instead.
void HoldClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open, so this takes fd itself.
    const int opened = open("/dev/null", O_RDWR);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

void TApplication::Initialize() {
  if (g_initialized) return;
  // Before any library has a chance to open anything.
  HoldClosedStandardDescriptors();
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
  sdlplat::InitGamepads();
  SDL_AddEventWatch(WatchWindowMemory, nullptr);
  // Keys are read as keys; text input would only bring IME windows and extra events.
  SDL_StopTextInput();
  sdlplat::TimerEventType();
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
    const sdlplat::LoopScope loop;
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
