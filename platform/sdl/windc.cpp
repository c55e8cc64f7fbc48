// Window output over the SDL2 window surface. Without a GPU (the usual X server of a
// desktop VM, Xvfb) the surface is a shared-memory image, and filling it row by row beats
// uploading a streaming texture; with FRAMEBUFFER_ACCELERATION off SDL never puts a
// renderer behind it.
#include "platform/windc.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

// A context is the handle of its window: the surface is looked up on each copy, so a
// context never holds a pointer the window may have replaced (the surface is rebuilt when
// the window size changes), and releasing has nothing to free.
HDC GetDC(HWND window) { return sdlplat::WindowFromHandle(window) ? static_cast<HDC>(window) : 0; }

int ReleaseDC(HWND window, HDC dc) { return dc != 0 && dc == static_cast<HDC>(window) ? 1 : 0; }

namespace {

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

}  // namespace

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  SDL_Window* window = sdlplat::WindowFromHandle(static_cast<HWND>(dc));
  if (!window) return false;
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
  if (w <= 0 || h <= 0) return true;  // nothing visible to copy is not a failure

  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return false;
  CopyRows(surface, x, y, src, sx, sy, w, h);
  if (locked) SDL_UnlockSurface(surface);

  const SDL_Rect shown{x, y, w, h};
  return SDL_UpdateWindowSurfaceRects(window, &shown, 1) == 0;
}
