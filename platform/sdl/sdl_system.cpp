// The SDL driver's system half: starting the display, the clock, the executable and its
// resources, and the event pump.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/common/embedded_table.h"
#include "platform/sdl/sdl_driver.h"

namespace {

drv::SystemEvents* g_system = nullptr;

bool IsNamed(const char* name, const char* what) { return std::strcmp(name, what) == 0; }

// Starts SDL's video on a driver that shows windows to someone. SDL would otherwise fall
// back to its offscreen driver when there is no display, and the game would run unseen;
// a driver named in SDL_VIDEODRIVER (the tests' dummy, say) is used as asked.
bool InitVideo(std::string& error) {
  auto fail = [&] {
    if (error.empty()) error = SDL_GetError();
    return false;
  };
  if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail();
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
  if (error.empty()) error = "no video driver available";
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

// Losing the X server, or a request on a window that another program destroyed, ends
// the game there, with status 1 and one line; Xlib's own handlers would print a report
// of several lines (and end the process from inside the library all the same). _exit,
// as nothing may touch the dead connection, nor free what the audio thread still reads.
[[noreturn]] void EndForDisplay(const char* what) {
  std::fprintf(stderr, "kalvern: %s\n", what);
  std::fflush(stderr);
  _exit(1);
}

using ErrorTextFn = int (*)(Display*, int, char*, int);
ErrorTextFn g_errorText = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable)
    EndForDisplay("the window was destroyed by another program");
  char text[96] = "";
  if (g_errorText) g_errorText(display, e->error_code, text, sizeof text);
  char line[160];
  std::snprintf(line, sizeof line, "the display refused a request (%s, request %d.%d)", text,
                e->request_code, e->minor_code);
  EndForDisplay(line);
}

int OnXIOError(Display*) { EndForDisplay("lost the connection to the display"); }

// SDL loads Xlib itself; its handlers are set on the library SDL uses, after SDL has set
// its own (which only passes errors on to Xlib's).
void HandleXErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || !IsNamed(driver, "x11")) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetError = XErrorHandler (*)(XErrorHandler);
  using SetIOError = XIOErrorHandler (*)(XIOErrorHandler);
  g_errorText = reinterpret_cast<ErrorTextFn>(dlsym(xlib, "XGetErrorText"));
  if (auto set = reinterpret_cast<SetError>(dlsym(xlib, "XSetErrorHandler"))) set(OnXError);
  if (auto set = reinterpret_cast<SetIOError>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnXIOError);
}

}  // namespace

namespace sdldrv {

bool SdlDriver::StartUp(std::string& error) {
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
  if (!InitVideo(error)) return false;
  HandleXErrors();
  StartPads();
  WatchWindows();
  WatchFocus();
  // Keys are read as keys; text input would only bring IME windows and extra events.
  SDL_StopTextInput();
  return true;
}

std::int64_t SdlDriver::ClockTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

std::int64_t SdlDriver::ClockRate() {
  using period = std::chrono::steady_clock::period;
  return static_cast<std::int64_t>(period::den / period::num);
}

void SdlDriver::SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string SdlDriver::ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool SdlDriver::FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) {
  return platcommon::FindInResourceTable(name, data, size);
}

void SdlDriver::SetSystemEvents(drv::SystemEvents* events) { g_system = events; }

bool SdlDriver::PumpEvent(int timeoutMs) {
  SDL_Event ev;
  const int got = timeoutMs == 0  ? SDL_PollEvent(&ev)
                  : timeoutMs < 0 ? SDL_WaitEvent(&ev)
                                  : SDL_WaitEventTimeout(&ev, timeoutMs);
  if (got == 0) return false;
  switch (ev.type) {
    case SDL_QUIT:  // an interrupt or the session ending; window closes come as CLOSE
      if (g_system) g_system->QuitRequested();
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      HandlePadEvent(ev);
      break;
    default:
      DispatchWindowEvent(ev);
      break;
  }
  return true;
}

}  // namespace sdldrv

drv::Driver& drv::SystemDriver() {
  static sdldrv::SdlDriver driver;
  return driver;
}
