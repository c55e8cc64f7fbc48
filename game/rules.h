#pragma once
// Rules of the game that need nothing of the form: the frame step's methods call them, and
// their tests call them directly.
#include <cstdint>

#include "game/records.h"

// The kind of a spawned enemy for the uniform draw r in [0, 1): a splitter below 0.25 and a
// spike layer below 0.48 from level 2 on, a darter below 0.62 from level 3 on, else a hopper.
TEnemyKind SpawnKind(std::int32_t level, double r);
