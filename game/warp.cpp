// The level clear: starting the warp, the warp with its spikes, and the change of level.
#include <algorithm>

#include "app/Unit1.h"

void TForm1::UpdateWarp(double dt) {
  const double warpZ = FWarpZ.load() + WarpRate * dt;
  FWarpZ.store(warpZ);
  CueWarp();

  // The scene draws each spike tip at max(tip - WarpRate * warp, 0); the ship meets it once that
  // has reached the rim. The warp's own course ends at 1: a last step overshooting it does
  // not reach spikes that the warp as drawn never brings to the rim.
  if (FPlayerAlive) {
    double& spike = FSpikes[FPlayerLane];
    if (spike < 1.0 && spike <= WarpRate * std::min(warpZ, 1.0)) {
      spike = 1.0;
      KillPlayer();
    }
  }

  if (warpZ >= 1) {
    // The last ship lost in this very step: the game ends at the next step and the warp
    // stands still under it, rather than a new level bringing back a ship nobody has.
    if (!FPlayerAlive && FLives <= 0) return;
    ++FLevel;
    StartLevel(FLevel);
  }
}

void TForm1::UpdateWarpStart(std::int32_t counted) {
  if (FEnemiesToSpawn == 0 && counted == 0 && FPlayerAlive) {
    FWarping = true;
    FWarpZ.store(0.0);
  }
}
