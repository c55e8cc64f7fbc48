// Window output through GDI: the bitmap's words are a top-down 32-bit DIB as they stand,
// so the copy to the window needs no conversion.
#include "platform/windc.h"

#include "platform/win32/win_api.h"

HDC GetDC(HWND window) { return w32::GetWindowDC(window); }

int ReleaseDC(HWND window, HDC dc) { return w32::ReleaseWindowDC(window, dc) ? 1 : 0; }

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  if (src.Width() <= 0 || src.Height() <= 0) return dc != 0;
  return w32::CopyPixels(dc, x, y, w, h, src.ScanLine(0), src.Width(), src.Height(), sx, sy);
}
