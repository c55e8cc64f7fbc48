// Touch play: which lane a finger points at, and which way the ship steps to reach it.
#include "app/touch.h"

#include "app/frame_rect.h"
#include "render/tube.h"

std::int32_t TouchLane(const TVec2 (&rimPts)[RimPointCount], bool closed, int clientWidth,
                       int clientHeight, double x, double y) {
  if (clientWidth <= 0 || clientHeight <= 0) return 0;
  // Compared in client pixels, where the finger is: the frame's scale is uniform, so the
  // nearest lane is the same as in canvas pixels, but the point need not lie on the frame.
  const TFramePlace place = FramePlace(clientWidth, clientHeight);
  std::int32_t best = 0;
  double bestDistance = 0;
  for (std::int32_t lane = 0; lane < LaneCount; ++lane) {
    const TVec2 c = TubeLaneCenter(rimPts, closed, TubeCenterOffset, TubeScale, lane, 0);
    const double dx = place.X + c.X * place.Scale - x;
    const double dy = place.Y + c.Y * place.Scale - y;
    const double d = dx * dx + dy * dy;
    if (lane == 0 || d < bestDistance) {
      best = lane;
      bestDistance = d;
    }
  }
  return best;
}

int LaneStepToward(std::int32_t from, std::int32_t to, bool closed) {
  if (from == to) return 0;
  if (!closed) return to > from ? 1 : -1;
  const std::int32_t right = ((to - from) % LaneCount + LaneCount) % LaneCount;
  return right <= LaneCount - right ? 1 : -1;
}
