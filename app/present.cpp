// Scaling the finished frame into the window with black bars.
#include "app/Unit1.h"
#include "app/frame_rect.h"
#include "platform/windc.h"

namespace {
// Bands of changed rows shown per frame; beyond that the last band takes in the rest.
constexpr int MaxShownBands = 16;
}  // namespace

void TForm1::PresentFrame() {
  if (!FScreenBuffer || !FBackBuffer) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  // A new client size, or window memory that the window took back to rebuild it (which
  // leaves the staging image empty): the picture starts from nothing. The staging image
  // draws straight into the window's memory where the window has it.
  const bool fresh = FScreenBuffer->Width() != cw || FScreenBuffer->Height() != ch;
  // A size whose storage cannot be had draws nothing, until the size changes again.
  if (fresh && !SizeBitmapForWindow(*FScreenBuffer, Handle(), cw, ch)) return;

  const TRect dest = FramePlace(cw, ch).Rect;
  // Black everywhere the frame does not cover. Nothing but this draws outside the
  // destination, so the bars stay black until the picture starts from nothing again.
  TCanvas& canvas = FScreenBuffer->Canvas();
  if (fresh) {
    canvas.Brush.Color = clBlack;
    canvas.FillRect(TRect{0, 0, cw, dest.Top});
    canvas.FillRect(TRect{0, dest.Bottom, cw, ch});
    canvas.FillRect(TRect{0, dest.Top, dest.Left, dest.Bottom});
    canvas.FillRect(TRect{dest.Right, dest.Top, cw, dest.Bottom});
  }

  canvas.SetStretchBltMode(COLORONCOLOR);
  const HDC dc = GetDC(Handle());
  if (fresh || !FScreenBuffer->Borrowed()) {
    canvas.StretchDrawChanged(dest, *FBackBuffer, nullptr, 0);
    // A new picture, or a staging image of its own, which is copied whole since the
    // window may have rebuilt its memory without it.
    BitBlt(dc, 0, 0, cw, ch, *FScreenBuffer, 0, 0, SRCCOPY);
  } else {
    // The window's memory still holds the last picture: only the rows whose source rows
    // changed are drawn, and only they are shown.
    TRect bands[MaxShownBands];
    const int n = canvas.StretchDrawChanged(dest, *FBackBuffer, bands, MaxShownBands);
    BitBltRects(dc, *FScreenBuffer, bands, n);
  }
  ReleaseDC(Handle(), dc);
}
