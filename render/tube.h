#pragma once
// The tube's geometry as plain functions of a level: the form's BuildTube, RimPoint and
// LaneCenter keep their results in the form's fields and read them back through these, and
// tools that need the game's geometry without a window (the end-to-end geometry tool) call
// them directly.
#include <cstdint>

#include "game/measures.h"
#include "game/records.h"
#include "platform/types.h"

// Every tube sits 35 px below the canvas centre, 315 px per tube unit at the rim; its axis
// there is the vanishing point of every depth.
inline constexpr TVec2 TubeCenterOffset = {0, 35};
inline constexpr double TubeScale = 315;

struct TWebColors {
  TColor Glow;
  TColor Core;
};
// Blue, red, yellow, cyan: one pair per six levels, repeating every 24.
TWebColors WebColorsForLevel(std::int32_t level);

// Fills the level's outline in tube units (its 17 rim points at depth 0); returns whether
// the tube is closed (every shape but the open V of levels 4, 10, ...).
bool TubeOutline(std::int32_t level, TVec2 (&rimPts)[RimPointCount]);

// The canvas position of rim point `index` at depth z, for an outline placed at
// `centerOffset` from the canvas centre with `scale` px per tube unit. A closed tube wraps
// the index (point 16 is point 0); an open one stops at its two ends.
inline TVec2 TubeRimPoint(const TVec2 (&rimPts)[RimPointCount], bool closed, TVec2 centerOffset,
                          double scale, std::int32_t index, double z) {
  if (closed) {
    index = ((index % LaneCount) + LaneCount) % LaneCount;
  } else if (index < 0) {
    index = 0;
  } else if (index > LaneCount) {
    index = LaneCount;
  }
  const double f = 1 / (5.2 * z + 1);
  const TVec2& p = rimPts[index];
  return {(VirtualWidth / 2.0 + centerOffset.X) + p.X * scale * f,
          (VirtualHeight / 2.0 + centerOffset.Y) + p.Y * scale * f};
}

// The middle of a lane at depth z: halfway between its two rim points.
inline TVec2 TubeLaneCenter(const TVec2 (&rimPts)[RimPointCount], bool closed, TVec2 centerOffset,
                            double scale, std::int32_t lane, double z) {
  const TVec2 p = TubeRimPoint(rimPts, closed, centerOffset, scale, lane, z);
  const TVec2 q = TubeRimPoint(rimPts, closed, centerOffset, scale, lane + 1, z);
  return {(p.X + q.X) * 0.5, (p.Y + q.Y) * 0.5};
}
