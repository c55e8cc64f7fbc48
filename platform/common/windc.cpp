// Window output over the driver: clipping to the source and the client area, the window's
// memory lent to the bitmap that presents into it, showing the whole client area after
// the window lost its content, and telling the frame wait when a present ended.
#include "platform/windc.h"

#include <algorithm>
#include <cstring>

#include "platform/common/toolkit.h"

namespace {

bool g_refuseWindowMemory = false;

// One piece of a copy: w x h pixels of the source from (sx, sy) to (x, y) of the window.
struct Piece {
  int x, y, w, h, sx, sy;
};

// Clips a piece against the source bitmap, then against the client area, moving both
// corners; false when nothing of it is left.
bool Clip(Piece& p, const TBitmap& src, int cw, int ch) {
  if (p.sx < 0) { p.x -= p.sx; p.w += p.sx; p.sx = 0; }
  if (p.sy < 0) { p.y -= p.sy; p.h += p.sy; p.sy = 0; }
  p.w = std::min(p.w, src.Width() - p.sx);
  p.h = std::min(p.h, src.Height() - p.sy);
  if (p.x < 0) { p.sx -= p.x; p.w += p.x; p.x = 0; }
  if (p.y < 0) { p.sy -= p.y; p.h += p.y; p.y = 0; }
  p.w = std::min(p.w, cw - p.x);
  p.h = std::min(p.h, ch - p.y);
  return p.w > 0 && p.h > 0;
}

// Copies the pieces to the window (unless src draws into its memory already) and shows
// them in one update.
bool Show(HDC dc, const TBitmap& src, Piece* pieces, int count) {
  TForm::Impl* form = platcommon::FormForWindow(static_cast<HWND>(dc));
  drv::Driver& d = drv::Active();
  int cw = 0, ch = 0;
  if (!form || !d.ClientSize(form->window, cw, ch)) return false;
  const bool lent = form->lender.borrower == &src;
  const TBitmap* from = &src;
  TRect shown[MaxBlitRects];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    Piece& p = pieces[i];
    if (!Clip(p, src, cw, ch)) continue;
    shown[n++] = TRect{p.x, p.y, p.x + p.w, p.y + p.h};
    if (p.x == p.sx && p.y == p.sy) continue;
    // The driver shows a rectangle from the same place of its source: a piece that moves
    // is put in place first (never so in a frame of the game, which copies in place).
    if (!form->staging) form->staging = std::make_unique<TBitmap>();
    TBitmap& stage = *form->staging;
    if ((stage.Width() != cw || stage.Height() != ch) && !stage.SetSize(cw, ch)) return false;
    for (int y = 0; y < p.h; ++y)
      std::memcpy(stage.ScanLine(p.y + y) + p.x, src.ScanLine(p.sy + y) + p.sx,
                  static_cast<std::size_t>(p.w) * 4);
    from = &stage;
  }
  if (from != &src) {
    // Every piece goes through the stage then, those in place too.
    for (int i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      if (p.w <= 0 || p.h <= 0 || (p.x != p.sx || p.y != p.sy)) continue;
      for (int y = 0; y < p.h; ++y)
        std::memcpy(form->staging->ScanLine(p.y + y) + p.x, src.ScanLine(p.sy + y) + p.sx,
                    static_cast<std::size_t>(p.w) * 4);
    }
  }
  // After the window lost its content it is shown whole: from its own memory, or from a
  // source that covers it.
  if (form->exposed && from == &src) {
    form->exposed = false;
    n = 0;
    const int w = lent ? cw : std::min(cw, src.Width());
    const int h = lent ? ch : std::min(ch, src.Height());
    if (w > 0 && h > 0) shown[n++] = TRect{0, 0, w, h};
  }
  const bool ok =
      n == 0 || d.Present(form->window, from->ScanLine(0), from->Width(), from->Height(), shown, n);
  platcommon::FramePresented(static_cast<HWND>(dc));
  return ok;
}

}  // namespace

// A context is the handle of its window: nothing is held between the two calls.
HDC GetDC(HWND window) { return platcommon::FormForWindow(window) ? static_cast<HDC>(window) : 0; }

int ReleaseDC(HWND window, HDC dc) { return dc != 0 && dc == static_cast<HDC>(window) ? 1 : 0; }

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

bool SizeBitmapForWindow(TBitmap& bmp, HWND window, int w, int h) {
  TForm::Impl* form = platcommon::FormForWindow(window);
  // A size refused before is not tried again, here or by the driver, until another is
  // asked for; one too big for any bitmap (TBitmap::Fits) is never lent for.
  if (!form || g_refuseWindowMemory || bmp.Refuses(w, h) || w <= 0 || h <= 0 || !TBitmap::Fits(w, h))
    return bmp.SetSize(w, h);
  // Whoever borrows the memory gives it up first: lending it anew may replace it.
  form->Reclaim();
  drv::Driver& d = drv::Active();
  int cw = 0, ch = 0;
  if (!d.ClientSize(form->window, cw, ch) || cw != w || ch != h) return bmp.SetSize(w, h);
  std::uint32_t* pixels = d.LendPixels(form->window, w, h);
  if (!pixels) return bmp.SetSize(w, h);
  bmp.Borrow(pixels, w, h, form->lender);
  form->lender.borrower = &bmp;
  return true;
}

namespace platform_testing {
void RefuseWindowMemory(bool on) { g_refuseWindowMemory = on; }

std::uint32_t ShownPixel(HWND window, int x, int y) {
  TForm::Impl* form = platcommon::FormForWindow(window);
  return form ? drv::Active().ShownPixel(form->window, x, y) : 0;
}
}  // namespace platform_testing
