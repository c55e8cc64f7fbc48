// Window output over the SDL2 window surface. Without a GPU (the usual X server of a
// desktop VM, Xvfb) the surface is a shared-memory image that the server copies from, so
// a bitmap that draws straight into it leaves one copy for the server and none for us;
// with FRAMEBUFFER_ACCELERATION off SDL never puts a renderer behind it.
#include "platform/windc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {

bool g_pacing = true;
bool g_refuseWindowMemory = false;

TForm::Impl* ImplOf(HWND window) {
  TForm* form = sdlplat::FormForWindow(static_cast<Uint32>(window));
  return form ? form->impl() : nullptr;
}

// Copies rows of 0x00RRGGBB words into the surface at (dx, dy); the rectangle is already
// clipped to both images.
void CopyRows(SDL_Surface* dst, int dx, int dy, const TBitmap& src, int sx, int sy, int w, int h) {
  auto* base = static_cast<std::uint8_t*>(dst->pixels);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  const std::uint32_t fmt = dst->format->format;
  if (fmt == SDL_PIXELFORMAT_XRGB8888) {
    std::uint8_t* out =
        base + static_cast<std::size_t>(dy) * dst->pitch + static_cast<std::size_t>(dx) * 4;
    const std::uint32_t* in = src.ScanLine(sy) + sx;
    const std::size_t srcPitch = static_cast<std::size_t>(src.Width()) * 4;
    if (srcPitch == static_cast<std::size_t>(dst->pitch) && rowBytes == srcPitch) {
      std::memcpy(out, in, rowBytes * h);
      return;
    }
    for (int y = 0; y < h; ++y)
      std::memcpy(out + static_cast<std::size_t>(y) * dst->pitch, src.ScanLine(sy + y) + sx,
                  rowBytes);
    return;
  }
  // Any other display format (an ARGB one must get opaque alpha, not our zero top byte):
  // SDL converts straight into the surface, without a temporary.
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XRGB8888, src.ScanLine(sy) + sx, src.Width() * 4, fmt,
                    base + static_cast<std::size_t>(dy) * dst->pitch +
                        static_cast<std::size_t>(dx) * dst->format->BytesPerPixel,
                    dst->pitch);
}

// Waits for the next refresh of the window's display after its previous present.
void Pace(SDL_Window* window, TForm::Impl& impl) {
  if (!g_pacing) return;
  int hz = 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0) hz = 60;  // unknown, as under Xvfb
  impl.pacer.Wait(std::chrono::nanoseconds(1'000'000'000 / hz));
}

}  // namespace

// A context is the handle of its window: the surface is looked up on each copy, so a
// context never holds a pointer the window may have replaced (the surface is rebuilt when
// the window size changes), and releasing has nothing to free.
HDC GetDC(HWND window) { return sdlplat::WindowFromHandle(window) ? static_cast<HDC>(window) : 0; }

int ReleaseDC(HWND window, HDC dc) { return dc != 0 && dc == static_cast<HDC>(window) ? 1 : 0; }

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  SDL_Window* window = sdlplat::WindowFromHandle(static_cast<HWND>(dc));
  TForm::Impl* impl = ImplOf(static_cast<HWND>(dc));
  if (!window || !impl) return false;
  impl->ReclaimStaleSurface();
  // The surface is cached by SDL; it is rebuilt (and allocates) only after a resize.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return false;

  // Clip against the source bitmap, then against the client area, moving both corners.
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  w = std::min(w, src.Width() - sx);
  h = std::min(h, src.Height() - sy);
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  w = std::min(w, surface->w - x);
  h = std::min(h, surface->h - y);
  const bool whole = impl->exposed;
  if ((w <= 0 || h <= 0) && !whole) return true;  // nothing visible to copy is not a failure

  // A bitmap drawing into the surface has put its pixels in place already.
  if (w > 0 && h > 0 && impl->lender.borrower != &src) {
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) return false;
    CopyRows(surface, x, y, src, sx, sy, w, h);
    if (locked) SDL_UnlockSurface(surface);
  }

  impl->exposed = false;
  const SDL_Rect shown = whole ? SDL_Rect{0, 0, surface->w, surface->h} : SDL_Rect{x, y, w, h};
  Pace(window, *impl);
  return SDL_UpdateWindowSurfaceRects(window, &shown, 1) == 0;
}

bool SizeBitmapForWindow(TBitmap& bmp, HWND handle, int w, int h) {
  SDL_Window* window = sdlplat::WindowFromHandle(handle);
  TForm::Impl* impl = ImplOf(handle);
  // A size refused before is not tried again, here or by SDL, until another is asked for.
  if (!window || !impl || g_refuseWindowMemory || bmp.Refuses(w, h)) return bmp.SetSize(w, h);
  // Whoever borrows the surface gives it up first: getting it may rebuild it.
  impl->ReclaimSurface();
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (ww == w && wh == h) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s && s->pixels && s->w == w && s->h == h && s->format->format == SDL_PIXELFORMAT_XRGB8888 &&
        s->pitch == w * 4 && !SDL_MUSTLOCK(s)) {
      bmp.Borrow(static_cast<std::uint32_t*>(s->pixels), w, h, impl->lender);
      impl->lender.borrower = &bmp;
      return true;
    }
  }
  return bmp.SetSize(w, h);
}

void SetFramePacing(bool on) { g_pacing = on; }

namespace platform_testing {
void RefuseWindowMemory(bool on) { g_refuseWindowMemory = on; }

std::uint32_t ShownPixel(HWND handle, int x, int y) {
  SDL_Window* window = sdlplat::WindowFromHandle(handle);
  TForm::Impl* impl = ImplOf(handle);
  if (!window || !impl) return 0;
  impl->ReclaimStaleSurface();
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
  std::uint32_t v = 0;
  std::memcpy(&v, row + static_cast<std::size_t>(x) * s->format->BytesPerPixel,
              s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
}  // namespace platform_testing
