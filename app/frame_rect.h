#pragma once
// Where the 1024 x 768 frame lands in a client area: scaled uniformly by the smaller of
// the two ratios, centred, each edge rounded half to even. PresentFrame draws there, and
// the end-to-end geometry tool reports it.
#include <cmath>

#include "game/measures.h"
#include "platform/types.h"

struct TFramePlace {
  double Scale;  // client pixels per canvas pixel
  double X, Y;   // the frame's top-left corner in client pixels, before rounding
  TRect Rect;    // the rounded destination rectangle
};

inline TFramePlace FramePlace(int clientWidth, int clientHeight) {
  const double sx = static_cast<double>(clientWidth) / VirtualWidth;
  const double sy = static_cast<double>(clientHeight) / VirtualHeight;
  const double scale = sy <= sx ? sy : sx;
  const double dw = VirtualWidth * scale;
  const double dh = VirtualHeight * scale;
  const double ox = (clientWidth - dw) / 2;
  const double oy = (clientHeight - dh) / 2;
  return {scale, ox, oy,
          TRect{static_cast<int>(std::nearbyint(ox)), static_cast<int>(std::nearbyint(oy)),
                static_cast<int>(std::nearbyint(ox + dw)), static_cast<int>(std::nearbyint(oy + dh))}};
}
