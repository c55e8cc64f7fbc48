#pragma once
// Touch play in the game's own terms: a finger on the play area means the lane nearest to
// it, and the ship steps toward that lane as if Left or Right were held. Pure functions of
// the tube and the client area, so the mapping is tested without a window.
#include <cstdint>

#include "game/records.h"

// The lane whose middle at the rim lies nearest the client point (x, y), with the frame
// placed in a clientWidth x clientHeight client area as PresentFrame places it (scaled
// uniformly, centred, letterboxed). rimPts and closed are the level's outline as
// TubeOutline gives it; an open tube's lanes count like a closed one's. 0..LaneCount-1;
// a client area with no size gives lane 0.
std::int32_t TouchLane(const TVec2 (&rimPts)[RimPointCount], bool closed, int clientWidth,
                       int clientHeight, double x, double y);

// The step that takes the ship from lane `from` toward lane `to`: -1 (Left), 0 (there) or
// +1 (Right). A closed tube goes the shorter way round, Right when both ways are as long;
// an open one cannot wrap.
int LaneStepToward(std::int32_t from, std::int32_t to, bool closed);
