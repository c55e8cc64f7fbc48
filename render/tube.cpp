// The tube: its outline for a level, and the perspective that maps a rim point at a depth
// onto the virtual canvas. Everything placed in the tube goes through RimPoint.
#include "render/tube.h"

#include <cmath>
#include <cstdlib>

#include "app/Unit1.h"
#include "game/trig.h"

namespace {
constexpr TWebColors WebColors[4] = {
    {0xA52D0F, 0xFF8C46},
    {0x141496, 0x5555FF},
    {0x0A788C, 0x46EBFF},
    {0x91870F, 0xFFF55A},
};

TVec2 SquarePoint(int i) {
  const double t = (i % LaneCount) / 4.0;
  if (t < 1) return {1.7 * t - 0.85, 0.82};
  if (t < 2) return {0.85, 0.82 - 1.64 * (t - 1)};
  if (t < 3) return {0.85 - 1.7 * (t - 2), -0.82};
  return {-0.85, 1.64 * (t - 3) - 0.82};
}
}  // namespace

TWebColors WebColorsForLevel(std::int32_t level) {
  const int group = ((level - 1) / 6) % 4;
  // C++ division truncates like the level arithmetic wants; a level below 1 would give a
  // negative group, which has no colours, so it takes the first pair.
  return WebColors[group < 0 ? 0 : group];
}

bool TubeOutline(std::int32_t level, TVec2 (&rimPts)[RimPointCount]) {
  const int shape = (level - 1) % 6;
  for (int i = 0; i < RimPointCount; ++i) {
    // The point's angle, in turns: a quarter turn, then one sixteenth per point.
    const double a = i / static_cast<double>(LaneCount) + 0.25;
    TVec2& p = rimPts[i];
    switch (shape) {
      case 0:  // ellipse
        p = {trig::CosTurns(a), 0.88 * trig::SinTurns(a)};
        break;
      case 1:  // square, starting at its bottom-left corner
        p = SquarePoint(i);
        break;
      case 2: {  // four-armed cross, arm tips at points 0, 4, 8 and 12
        const double h = 0.72 + 0.28 * trig::CosTurns(4 * a);
        p = {h * trig::CosTurns(a), 0.9 * h * trig::SinTurns(a)};
        break;
      }
      case 3: {  // open V, vertex at point 8
        const double u = i / 8.0 - 1;
        p = {1.05 * u, 0.78 - 1.15 * std::abs(u)};
        break;
      }
      case 4: {  // eight-pointed star, tips at the even points
        const double r = (i % 2 == 0) ? 0.98 : 0.64;
        p = {r * trig::CosTurns(a), 0.9 * r * trig::SinTurns(a)};
        break;
      }
      default: {  // oval pinched at the sides
        const double h = 0.52 + 0.48 * std::abs(trig::SinTurns(a));
        p = {1.15 * h * trig::CosTurns(a), 0.85 * h * trig::SinTurns(a)};
        break;
      }
    }
  }
  return shape != 3;
}

void TForm1::BuildTube(std::int32_t level) {
  FTubeCenterOffset = TubeCenterOffset;
  FTubeScale = TubeScale;
  const TWebColors colors = WebColorsForLevel(level);
  FWebColorGlow = colors.Glow;
  FWebColorCore = colors.Core;
  FTubeClosed = TubeOutline(level, FRimPts);
}

TVec2 TForm1::RimPoint(std::int32_t index, double z) const {
  return TubeRimPoint(FRimPts, FTubeClosed, FTubeCenterOffset, FTubeScale, index, z);
}

TVec2 TForm1::LaneCenter(std::int32_t lane, double z) const {
  return TubeLaneCenter(FRimPts, FTubeClosed, FTubeCenterOffset, FTubeScale, lane, z);
}
