// Window output to a form's canvas: the pixels are turned into the RGBA bytes a canvas
// takes, in a staging buffer the page reads in place, and put there with putImageData.
#include "platform/windc.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/web/web_internal.h"

namespace {
EM_JS(int, kw_blit, (int handle, const void* rgba, int w, int h, int x, int y), {
  return KalvernPage.blit(handle, rgba, w, h, x, y);
});

// Grows with the largest copy made and is reused, so a steady frame allocates nothing.
std::vector<std::uint32_t> g_staging;

// 0x00RRGGBB words to the bytes R, G, B, 255 in memory order (the word 0xFFBBGGRR).
void ToRgba(const std::uint32_t* in, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t p = in[i];
    out[i] = 0xFF000000u | ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
  }
}
}  // namespace

// A context is the handle of its form: nothing to hold, nothing to free.
HDC GetDC(HWND window) {
  return webplat::PageAvailable() && webplat::FormForWindow(window) ? static_cast<HDC>(window) : 0;
}

int ReleaseDC(HWND window, HDC dc) { return dc != 0 && dc == static_cast<HDC>(window) ? 1 : 0; }

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  TForm* form = webplat::FormForWindow(static_cast<HWND>(dc));
  if (dc == 0 || !form) return false;
  // Clip against the source bitmap, then against the client area, moving both corners.
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  w = std::min(w, src.Width() - sx);
  h = std::min(h, src.Height() - sy);
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  w = std::min(w, form->ClientWidth() - x);
  h = std::min(h, form->ClientHeight() - y);
  if (w <= 0 || h <= 0) return true;  // nothing visible to copy is not a failure

  const std::size_t n = static_cast<std::size_t>(w) * h;
  if (g_staging.size() < n) g_staging.resize(n);
  if (sx == 0 && w == src.Width()) {
    ToRgba(src.ScanLine(sy), g_staging.data(), static_cast<int>(n));
  } else {
    for (int row = 0; row < h; ++row)
      ToRgba(src.ScanLine(sy + row) + sx, g_staging.data() + static_cast<std::size_t>(row) * w, w);
  }
  return kw_blit(static_cast<int>(dc), g_staging.data(), w, h, x, y) != 0;
}

// The canvas takes RGBA bytes, not the bitmaps' words, so there is no window memory to
// draw into: a staging image keeps storage of its own and is converted on each copy.
bool SizeBitmapForWindow(TBitmap& bmp, HWND /*window*/, int w, int h) { return bmp.SetSize(w, h); }

// The frame loop already waits for the browser's animation frame, which follows the
// display; there is nothing more to wait for here.
void SetFramePacing(bool /*on*/) {}

namespace platform_testing {
void RefuseWindowMemory(bool /*on*/) {}

std::uint32_t ShownPixel(HWND /*window*/, int /*x*/, int /*y*/) { return 0; }
}  // namespace platform_testing

// Each rectangle is its own put into the canvas; the browser shows them together at its
// next animation frame.
bool BitBltRects(HDC dc, const TBitmap& src, const TRect* rects, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    ok = BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, r.Left, r.Top, SRCCOPY) && ok;
  }
  return ok;
}
