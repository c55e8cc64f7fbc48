// Window output through GDI. A window's memory is a DIB section of its client size, lent
// to the bitmap that presents into it, so a frame is stretched straight into what BitBlt
// then shows; any other bitmap's words are a top-down 32-bit DIB as they stand and go to
// the window by StretchDIBits, without conversion.
#include "platform/windc.h"

#include <algorithm>
#include <chrono>

#include "platform/win32/win32_internal.h"

namespace {
bool g_pacing = true;
bool g_refuseWindowMemory = false;

TForm::Impl* ImplOf(HWND window) {
  return static_cast<TForm::Impl*>(w32::EventsOf(window));
}

// Waits for the next refresh of the window's display after its previous present.
void Pace(TForm::Impl& impl) {
  if (!g_pacing) return;
  int hz = w32::DisplayHz(impl.window);
  if (hz <= 0) hz = 60;
  impl.pacer.Wait(std::chrono::nanoseconds(1'000'000'000 / hz));
}
// One copy, without the wait: from the window's memory when src draws into it, else from
// src's words.
bool CopyOne(TForm::Impl* impl, HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx,
             int sy) {
  if (impl && impl->lender.borrower == &src && impl->dib != 0)
    return w32::CopyDib(dc, x, y, w, h, impl->dib, sx, sy);
  if (src.Width() <= 0 || src.Height() <= 0) return true;
  return w32::CopyPixels(dc, x, y, w, h, src.ScanLine(0), src.Width(), src.Height(), sx, sy);
}
}  // namespace

HDC GetDC(HWND window) { return w32::GetWindowDC(window); }

int ReleaseDC(HWND window, HDC dc) { return w32::ReleaseWindowDC(window, dc) ? 1 : 0; }

bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t /*rop: only SRCCOPY exists*/) {
  if (dc == 0) return false;
  TForm::Impl* impl = ImplOf(w32::WindowOfDC(dc));
  if (impl && impl->lender.borrower == &src && impl->dib != 0) {
    // The pixels are in the window's memory already: show them, all of them when the
    // window lost what it showed.
    if (impl->exposed) {
      x = y = sx = sy = 0;
      w = impl->dibW;
      h = impl->dibH;
    }
    impl->exposed = false;
    Pace(*impl);
    return w32::CopyDib(dc, x, y, w, h, impl->dib, sx, sy);
  }
  if (impl) Pace(*impl);
  if (src.Width() <= 0 || src.Height() <= 0) return true;
  return w32::CopyPixels(dc, x, y, w, h, src.ScanLine(0), src.Width(), src.Height(), sx, sy);
}

bool BitBltRects(HDC dc, const TBitmap& src, const TRect* rects, int count) {
  if (dc == 0) return false;
  TForm::Impl* impl = ImplOf(w32::WindowOfDC(dc));
  // A window that lost what it showed gets all of its memory, as from BitBlt.
  if (impl && impl->exposed && impl->lender.borrower == &src && impl->dib != 0)
    return BitBlt(dc, 0, 0, impl->dibW, impl->dibH, src, 0, 0, SRCCOPY);
  if (impl) Pace(*impl);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    ok = CopyOne(impl, dc, r.Left, r.Top, r.Width(), r.Height(), src, r.Left, r.Top) && ok;
  }
  return ok;
}

bool SizeBitmapForWindow(TBitmap& bmp, HWND window, int w, int h) {
  TForm::Impl* impl = ImplOf(window);
  if (!impl || g_refuseWindowMemory || bmp.Refuses(w, h) || w <= 0 || h <= 0) return bmp.SetSize(w, h);
  int cw = 0, ch = 0;
  if (!w32::ClientSize(window, cw, ch) || cw != w || ch != h) return bmp.SetSize(w, h);
  if (impl->dib == 0 || impl->dibW != w || impl->dibH != h) {
    impl->FreeWindowMemory();
    impl->dib = w32::MakeDib(w, h, impl->dibBits);
    if (impl->dib == 0) return bmp.SetSize(w, h);
    impl->dibW = w;
    impl->dibH = h;
  } else if (TBitmap* b = impl->lender.borrower; b && b != &bmp) {
    impl->lender.borrower = nullptr;
    b->Reclaim();
  }
  if (impl->lender.borrower != &bmp) {
    bmp.Borrow(impl->dibBits, w, h, impl->lender);
    impl->lender.borrower = &bmp;
  }
  return true;
}

void SetFramePacing(bool on) { g_pacing = on; }

namespace platform_testing {
void RefuseWindowMemory(bool on) { g_refuseWindowMemory = on; }

std::uint32_t ShownPixel(HWND window, int x, int y) { return w32::WindowPixel(window, x, y); }
}  // namespace platform_testing
