// Game state: starting a game and a level, and the frame step's order of work.
#include "app/Unit1.h"

void TForm1::StartNewGame() {
  FScore = 0;
  FNextExtraLife = ExtraLifeStep;
  FLives = StartLives;
  FLevel = 1;
  FGameOver = false;
  FAttractMode = false;
  StartLevel(1);
}

void TForm1::StartLevel(std::int32_t Level) {
  BuildTube(Level);
  for (TEnemy& e : FEnemies) e.Active = false;
  for (TBullet& b : FBullets) b.Active = false;
  for (TParticle& p : FParticles) p.Active = false;
  for (double& s : FSpikes) s = 1.0;
  FPlayerLane = 8;
  FPlayerAlive = true;
  FInvulnTimer = 1.2;
  FSweepchargeUses = SweepchargesPerLevel;
  FSweepchargeFlash = 0;
  FWarping = false;
  FWarpZ = 0.0;
  FEnemiesToSpawn = 3 * Level + 6;
  FSpawnTimer = 0.6;
}

void TForm1::UpdateGame(double dt) {
  UpdateCountdowns(dt);
  if (FAttractMode || FGameOver) return;  // step 2: the title and game-over screens stop here
  if (!UpdateShipLife(dt)) return;
  UpdateLaneStep();
  UpdateWeapons();
  if (FWarping) {
    UpdateWarp(dt);
    return;
  }
  UpdateSpawn(dt);
  const std::int32_t counted = UpdateEnemies(dt);
  UpdateShots(dt);
  UpdateParticles(dt);
  UpdateWarpStart(counted);
}
