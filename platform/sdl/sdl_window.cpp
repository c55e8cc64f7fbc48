// The SDL driver's windows, over SDL2 windows and their surfaces. Without a GPU (the
// usual X server of a desktop VM, Xvfb) a window surface is a shared-memory image that
// the server copies from, so a picture drawn straight into it leaves one copy for the
// server and none for us; with FRAMEBUFFER_ACCELERATION off SDL never puts a renderer
// behind it. Main thread only.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_driver.h"

namespace {

struct Win {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  drv::WindowEvents* events = nullptr;
  // The last client size seen while not minimised; reported while minimised.
  int clientW = 0, clientH = 0;
  // Fullscreen, and the windowed place and size to go back to.
  bool fullScreen = false;
  bool maximisedBefore = false;
  SDL_Rect windowed{};
  // The surface's pixels as lent, and the size they were lent at.
  std::uint32_t* lent = nullptr;
  int lentW = 0, lentH = 0;
  bool paintAsked = false;  // a Paint asked for by Invalidate is queued

  void RefreshSize() {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) == 0)
      SDL_GetWindowSize(window, &clientW, &clientH);
  }
  // SDL frees the surface when it rebuilds it after a resize and when the window goes,
  // so the borrower gives it up first.
  void Revoke() {
    if (!lent) return;
    lent = nullptr;
    events->PixelsRevoked();
  }
  // The surface as it is now, or null when it would be rebuilt under a lent picture
  // (the size changed and the revoke has not happened, which the watch below prevents).
  SDL_Surface* Surface() {
    if (lent) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      if (w != lentW || h != lentH) return nullptr;
    }
    return SDL_GetWindowSurface(window);
  }
};

std::vector<std::unique_ptr<Win>> g_windows;
SDL_threadID g_mainThread = 0;

// A window handle is the SDL window ID: fixed for the window's life, never 0, and never
// reused while the process runs, so a stale handle finds no window instead of a new one.
Win* Find(drv::Window h) {
  for (auto& w : g_windows)
    if (w->id == h) return w.get();
  return nullptr;
}

// Sees every event as it is queued, before anyone reads it. SDL marks a window's surface
// for rebuilding (the rebuild frees it) exactly when it queues the window's size change,
// so a lent surface is taken back here, even when several size changes arrive in one
// pump. Events queued on other threads are not ours to look at.
int WatchWindowMemory(void*, SDL_Event* ev) {
  if (ev->type == SDL_WINDOWEVENT && ev->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
      SDL_ThreadID() == g_mainThread)
    if (Win* w = Find(ev->window.windowID)) w->Revoke();
  return 0;
}

// Where windows place themselves (X11, and SDL's window-less drivers), fullscreen is done
// by hand: a frameless window of the display's size at the display's corner. SDL's own
// fullscreen-desktop mode asks the window manager there, and without one (Xvfb, a bare X
// server) the window stays as it was while SDL reports it fullscreen. Where a window
// cannot place itself (Wayland), SDL's mode is the only way and asks the compositor.
bool PlacesItsOwnWindows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "wayland") != 0;
}

std::uint32_t Modifiers(Uint16 mod) {
  return ((mod & KMOD_SHIFT) ? 1u : 0u) | ((mod & KMOD_ALT) ? 2u : 0u) | ((mod & KMOD_CTRL) ? 4u : 0u);
}

// Copies a rectangle of 0x00RRGGBB rows into the surface at the same place: a row copy
// for the usual XRGB8888 display, a conversion straight into the surface for any other
// (an ARGB one must get opaque alpha, not our zero top byte).
void CopyRows(SDL_Surface* dst, const std::uint32_t* src, int srcWidth, const SDL_Rect& r) {
  SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_XRGB8888, src + static_cast<std::size_t>(r.y) * srcWidth + r.x,
                    srcWidth * 4, dst->format->format,
                    static_cast<std::uint8_t*>(dst->pixels) + static_cast<std::size_t>(r.y) * dst->pitch +
                        static_cast<std::size_t>(r.x) * dst->format->BytesPerPixel,
                    dst->pitch);
}

// More rectangles than this are shown as the whole picture.
constexpr int MaxShown = 64;

}  // namespace

namespace sdldrv {

void WatchWindows() {
  g_mainThread = SDL_ThreadID();
  SDL_AddEventWatch(WatchWindowMemory, nullptr);
}

void DispatchWindowEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_WINDOWEVENT: {
      Win* w = Find(ev.window.windowID);
      if (!w) return;
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
        w->paintAsked = false;
        w->events->Paint();
      } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        w->RefreshSize();
        w->events->Resized(w->clientW, w->clientH);
      } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
        w->events->CloseRequested();
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (Win* w = Find(ev.button.windowID); w && ev.button.button == SDL_BUTTON_LEFT)
        w->events->Click(ev.button.x, ev.button.y);
      return;
    case SDL_KEYDOWN:
      if (Win* w = Find(ev.key.windowID))
        if (const int vk = VirtualKeyFromKeysym(ev.key.keysym); vk != 0) {
          const ReportingKey reporting(ev.key);
          w->events->KeyDown(vk, Modifiers(ev.key.keysym.mod), ev.key.repeat != 0);
        }
      return;
    default:
      return;
  }
}

drv::Window SdlDriver::OpenWindow(drv::WindowEvents* events) {
  // Hidden until shown; no ALLOW_HIGHDPI, so window sizes are physical pixels.
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window) return 0;
  auto w = std::make_unique<Win>();
  w->window = window;
  w->id = SDL_GetWindowID(window);
  w->events = events;
  SDL_GetWindowSize(window, &w->clientW, &w->clientH);
  g_windows.push_back(std::move(w));
  return g_windows.back()->id;
}

void SdlDriver::CloseWindow(drv::Window h) {
  Win* w = Find(h);
  if (!w) return;
  w->Revoke();
  if (w->fullScreen) SDL_ShowCursor(SDL_ENABLE);
  SDL_Window* window = w->window;
  // Off the list first: whatever SDL queues while destroying it reaches nobody.
  std::erase_if(g_windows, [w](const std::unique_ptr<Win>& p) { return p.get() == w; });
  SDL_DestroyWindow(window);
}

void SdlDriver::ShowWindow(drv::Window h, bool shown) {
  Win* w = Find(h);
  if (!w) return;
  if (!shown) {
    SDL_HideWindow(w->window);
    return;
  }
  SDL_ShowWindow(w->window);
  SDL_RaiseWindow(w->window);
}

bool SdlDriver::WindowVisible(drv::Window h) {
  Win* w = Find(h);
  return w && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_SHOWN) != 0;
}

bool SdlDriver::ClientSize(drv::Window h, int& width, int& height) {
  Win* w = Find(h);
  if (!w) return false;
  w->RefreshSize();
  width = w->clientW;
  height = w->clientH;
  return true;
}

void SdlDriver::SetClientSize(drv::Window h, int width, int height) {
  Win* w = Find(h);
  if (!w || width <= 0 || height <= 0) return;
  w->clientW = width;
  w->clientH = height;
  SDL_SetWindowSize(w->window, width, height);
}

void SdlDriver::Centre(drv::Window h) {
  if (Win* w = Find(h)) SDL_SetWindowPosition(w->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlDriver::SetCaption(drv::Window h, std::string_view utf8) {
  if (Win* w = Find(h)) SDL_SetWindowTitle(w->window, std::string(utf8).c_str());
}

void SdlDriver::SetStyle(drv::Window h, bool borderless, bool topmost) {
  Win* w = Find(h);
  if (!w) return;
  const SDL_bool framed = borderless ? SDL_FALSE : SDL_TRUE;
  SDL_SetWindowBordered(w->window, framed);
  // A window without a border has no edge to drag either.
  SDL_SetWindowResizable(w->window, framed);
  SDL_SetWindowAlwaysOnTop(w->window, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlDriver::SetIcon(drv::Window h, const std::uint32_t* rgba, int width, int height) {
  Win* w = Find(h);
  if (!w || !rgba || width <= 0 || height <= 0) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(rgba), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(w->window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void SdlDriver::SetFullScreen(drv::Window h, bool on) {
  Win* w = Find(h);
  if (!w || on == w->fullScreen) return;
  SDL_Window* window = w->window;
  if (!PlacesItsOwnWindows()) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  } else if (on) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    w->maximisedBefore = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    if (w->maximisedBefore) SDL_RestoreWindow(window);
    SDL_GetWindowPosition(window, &w->windowed.x, &w->windowed.y);
    SDL_GetWindowSize(window, &w->windowed.w, &w->windowed.h);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_RaiseWindow(window);
  } else {
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, w->windowed.w, w->windowed.h);
    SDL_SetWindowPosition(window, w->windowed.x, w->windowed.y);
    if (w->maximisedBefore) SDL_MaximizeWindow(window);
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  w->fullScreen = on;
  w->RefreshSize();
}

bool SdlDriver::IsFullScreen(drv::Window h) {
  Win* w = Find(h);
  return w && w->fullScreen;
}

void SdlDriver::Invalidate(drv::Window h) {
  Win* w = Find(h);
  if (!w || w->paintAsked) return;
  w->paintAsked = true;
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_EXPOSED;
  ev.window.windowID = w->id;
  SDL_PushEvent(&ev);
}

std::uint32_t* SdlDriver::LendPixels(drv::Window h, int width, int height) {
  Win* w = Find(h);
  if (!w) return nullptr;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->window, &ww, &wh);
  if (ww != width || wh != height) return nullptr;
  // Cached by SDL; made (and allocated) only on the first ask after a resize.
  SDL_Surface* s = w->Surface();
  if (!s || !s->pixels || s->w != width || s->h != height || s->format->format != SDL_PIXELFORMAT_XRGB8888 ||
      s->pitch != width * 4 || SDL_MUSTLOCK(s))
    return nullptr;
  w->lent = static_cast<std::uint32_t*>(s->pixels);
  w->lentW = width;
  w->lentH = height;
  return w->lent;
}

bool SdlDriver::Present(drv::Window h, const std::uint32_t* src, int srcWidth, int srcHeight,
                        const TRect* rects, int count) {
  Win* w = Find(h);
  if (!w) return false;
  SDL_Surface* surface = w->Surface();
  if (!surface) return false;
  SDL_Rect shown[MaxShown];
  int n = 0;
  auto add = [&](int l, int t, int r, int b) {
    // Clipped again to what the surface holds: the toolkit clipped to the client size it
    // knew, and the surface is what memory there is.
    l = std::max(l, 0), t = std::max(t, 0);
    r = std::min({r, surface->w, srcWidth}), b = std::min({b, surface->h, srcHeight});
    if (r > l && b > t) shown[n++] = SDL_Rect{l, t, r - l, b - t};
  };
  if (count > MaxShown) add(0, 0, srcWidth, srcHeight);
  else for (int i = 0; i < count; ++i) add(rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom);
  // A picture drawn into the lent surface has its pixels in place already.
  if (n > 0 && src != w->lent) {
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) return false;
    for (int i = 0; i < n; ++i) CopyRows(surface, src, srcWidth, shown[i]);
    if (locked) SDL_UnlockSurface(surface);
  }
  return n == 0 || SDL_UpdateWindowSurfaceRects(w->window, shown, n) == 0;
}

int SdlDriver::RefreshHz(drv::Window h) {
  Win* w = Find(h);
  if (!w) return 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(w->window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return std::max(mode.refresh_rate, 0);
}

std::uint32_t SdlDriver::ShownPixel(drv::Window h, int x, int y) {
  Win* w = Find(h);
  SDL_Surface* s = w ? w->Surface() : nullptr;
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
  std::uint32_t v = 0;
  std::memcpy(&v, row + static_cast<std::size_t>(x) * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace sdldrv
