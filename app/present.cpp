// Scaling the finished frame into the window with black bars.
#include <cmath>

#include "app/Unit1.h"
#include "platform/windc.h"

void TForm1::PresentFrame() {
  if (!FScreenBuffer || !FBackBuffer) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  if (FScreenBuffer->Width() != cw || FScreenBuffer->Height() != ch) FScreenBuffer->SetSize(cw, ch);

  const double sx = static_cast<double>(cw) / VirtualWidth;
  const double sy = static_cast<double>(ch) / VirtualHeight;
  const double scale = sy <= sx ? sy : sx;
  const double dw = VirtualWidth * scale;
  const double dh = VirtualHeight * scale;
  const double ox = (cw - dw) / 2;
  const double oy = (ch - dh) / 2;
  const TRect dest{static_cast<int>(std::nearbyint(ox)), static_cast<int>(std::nearbyint(oy)),
                   static_cast<int>(std::nearbyint(ox + dw)),
                   static_cast<int>(std::nearbyint(oy + dh))};
  // Black everywhere the frame does not cover. The stretch overwrites every pixel of the
  // destination, so only the bars need filling: the same picture as a fill of the whole
  // client area, without a third full pass over a large window.
  TCanvas& canvas = FScreenBuffer->Canvas();
  canvas.Brush.Color = clBlack;
  canvas.FillRect(TRect{0, 0, cw, dest.Top});
  canvas.FillRect(TRect{0, dest.Bottom, cw, ch});
  canvas.FillRect(TRect{0, dest.Top, dest.Left, dest.Bottom});
  canvas.FillRect(TRect{dest.Right, dest.Top, cw, dest.Bottom});

  canvas.SetStretchBltMode(COLORONCOLOR);
  canvas.StretchDraw(dest, *FBackBuffer);

  const HDC dc = GetDC(Handle());
  BitBlt(dc, 0, 0, cw, ch, *FScreenBuffer, 0, 0, SRCCOPY);
  ReleaseDC(Handle(), dc);
}
