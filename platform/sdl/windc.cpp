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

namespace {

// One piece of a copy: w x h pixels of the source from (sx, sy) to (x, y) of the window.
struct Piece {
  int x, y, w, h, sx, sy;
};

// Clips a piece against the source bitmap, then against the client area, moving both
// corners; false when nothing of it is left.
bool Clip(Piece& p, const TBitmap& src, const SDL_Surface* surface) {
  if (p.sx < 0) { p.x -= p.sx; p.w += p.sx; p.sx = 0; }
  if (p.sy < 0) { p.y -= p.sy; p.h += p.sy; p.sy = 0; }
  p.w = std::min(p.w, src.Width() - p.sx);
  p.h = std::min(p.h, src.Height() - p.sy);
  if (p.x < 0) { p.sx -= p.x; p.w += p.x; p.x = 0; }
  if (p.y < 0) { p.sy -= p.y; p.h += p.y; p.y = 0; }
  p.w = std::min(p.w, surface->w - p.x);
  p.h = std::min(p.h, surface->h - p.y);
  return p.w > 0 && p.h > 0;
}

// Copies the pieces into the window surface (unless src draws into it already), waits for
// the display when pacing, and shows them in one update.
bool Show(HDC dc, const TBitmap& src, Piece* pieces, int count) {
  SDL_Window* window = sdlplat::WindowFromHandle(static_cast<HWND>(dc));
  TForm::Impl* impl = ImplOf(static_cast<HWND>(dc));
  if (!window || !impl) return false;
  impl->ReclaimStaleSurface();
  // The surface is cached by SDL; it is rebuilt (and allocates) only after a resize.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return false;

  SDL_Rect shown[MaxBlitRects];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    Piece& p = pieces[i];
    if (Clip(p, src, surface)) shown[n++] = SDL_Rect{p.x, p.y, p.w, p.h};
  }
  // A bitmap drawing into the surface has put its pixels in place already.
  if (n > 0 && impl->lender.borrower != &src) {
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) return false;
    for (int i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      if (p.w > 0 && p.h > 0) CopyRows(surface, p.x, p.y, src, p.sx, p.sy, p.w, p.h);
    }
    if (locked) SDL_UnlockSurface(surface);
  }
  if (impl->exposed) {
    impl->exposed = false;
    n = 1;
    shown[0] = SDL_Rect{0, 0, surface->w, surface->h};
  }
  Pace(window, *impl);
  return n == 0 || SDL_UpdateWindowSurfaceRects(window, shown, n) == 0;
}

}  // namespace

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  Piece piece{x, y, w, h, sx, sy};
  return Show(dc, src, &piece, 1);
}

bool BitBltRects(HDC dc, const TBitmap& src, const TRect* rects, int count) {
  Piece pieces[MaxBlitRects];
  if (count > MaxBlitRects) {
    TRect box = rects[0];
    for (int i = 1; i < count; ++i) {
      box.Left = std::min(box.Left, rects[i].Left);
      box.Top = std::min(box.Top, rects[i].Top);
      box.Right = std::max(box.Right, rects[i].Right);
      box.Bottom = std::max(box.Bottom, rects[i].Bottom);
    }
    pieces[0] = Piece{box.Left, box.Top, box.Width(), box.Height(), box.Left, box.Top};
    return Show(dc, src, pieces, 1);
  }
  for (int i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    pieces[i] = Piece{r.Left, r.Top, r.Width(), r.Height(), r.Left, r.Top};
  }
  return Show(dc, src, pieces, count < 0 ? 0 : count);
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
