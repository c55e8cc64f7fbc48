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

  TCanvas& canvas = FScreenBuffer->Canvas();
  canvas.Brush.Color = clBlack;
  canvas.FillRect(TRect{0, 0, cw, ch});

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
  canvas.SetStretchBltMode(COLORONCOLOR);
  canvas.StretchDraw(dest, *FBackBuffer);

  const HDC dc = GetDC(Handle());
  BitBlt(dc, 0, 0, cw, ch, *FScreenBuffer, 0, 0, SRCCOPY);
  ReleaseDC(Handle(), dc);
}
