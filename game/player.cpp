// The ship: the countdowns at the top of the frame step, death and return, lane steps,
// the shots and the sweepcharge.
#include <algorithm>

#include "app/Unit1.h"

namespace {
constexpr double MoveCooldownTime = 0.075;
constexpr double FireCooldownTime = 0.11;
constexpr int MaxShipShots = 8;
constexpr double ShotStartZ = 0.02;
constexpr double RespawnDelay = 1.8;
constexpr double ReturnInvulnerability = 2.0;
// At a return, enemies this near the rim are pushed back so the ship is not met at once.
constexpr double ReturnClearZ = 0.35;
constexpr double ReturnPushZ = 0.45;
constexpr std::int32_t SweepchargePoints = 150;
constexpr std::int32_t SweepchargeParticles = 14;
constexpr TColor SweepchargeColor = 0x8CFFFF;
constexpr std::int32_t ShipParticles = 35;
constexpr TColor ShipColor = 0x3CE6FF;
}  // namespace

void TForm1::UpdateCountdowns(double dt) {
  if (FSweepchargeFlash > 0) FSweepchargeFlash = std::max(FSweepchargeFlash - dt, 0.0);
  // The cooldowns stop once they are due; a step may leave them a little below 0.
  if (FMoveCooldown > 0) FMoveCooldown -= dt;
  if (FFireCooldown > 0) FFireCooldown -= dt;
}

bool TForm1::UpdateShipLife(double dt) {
  if (!FPlayerAlive) {
    if (FLives <= 0) {
      FGameOver = true;
      return false;
    }
    FRespawnTimer -= dt;
    if (FRespawnTimer <= 0) {
      FPlayerAlive = true;
      FInvulnTimer = ReturnInvulnerability;
      for (TEnemy& e : FEnemies) {
        if (e.Active && e.Z < ReturnClearZ) e.Z = ReturnPushZ;
      }
    }
  } else if (FInvulnTimer > 0) {
    FInvulnTimer -= dt;
  }
  return true;
}

void TForm1::UpdateLaneStep() {
  if (!FPlayerAlive || FMoveCooldown > 0) return;
  if (FKeyLeft) {
    FPlayerLane = FTubeClosed ? (FPlayerLane + LaneCount - 1) % LaneCount
                              : std::max(FPlayerLane - 1, 0);
    FMoveCooldown = MoveCooldownTime;
    CueStepLeft();
  } else if (FKeyRight) {
    FPlayerLane = FTubeClosed ? (FPlayerLane + 1) % LaneCount
                              : std::min(FPlayerLane + 1, LaneCount - 1);
    FMoveCooldown = MoveCooldownTime;
    CueStepRight();
  }
}

void TForm1::UpdateWeapons() {
  if (FKeyFire) FirePlayerShot();
  if (FKeyZap) {
    // One use per press: the lock holds until the key is released.
    if (!FZapLock) {
      FZapLock = true;
      FireSweepcharge();
    }
  } else {
    FZapLock = false;
  }
}

void TForm1::FirePlayerShot() {
  if (!FPlayerAlive || FWarping || FFireCooldown > 0) return;
  int inFlight = 0;
  for (const TBullet& b : FBullets) {
    if (b.Active && !b.Hostile) ++inFlight;
  }
  if (inFlight >= MaxShipShots) return;
  for (TBullet& b : FBullets) {
    if (b.Active) continue;
    b.Active = true;
    b.Hostile = false;
    b.Lane = FPlayerLane;
    b.Z = ShotStartZ;
    FFireCooldown = FireCooldownTime;
    CuePlayerShot();
    return;
  }
  // Every slot is taken: nothing is fired and no cooldown starts.
}

void TForm1::FireSweepcharge() {
  if (!FPlayerAlive || FWarping || FSweepchargeUses <= 0) return;
  FSweepchargeFlash = SweepchargeFlashTime;
  // The sweepcharge's sound comes before its victims' explosions.
  CueSweepcharge();
  const bool firstUse = FSweepchargeUses == SweepchargesPerLevel;
  for (TEnemy& e : FEnemies) {
    if (!e.Active) continue;
    const TVec2 p = LaneCenter(e.Lane, e.Z);
    SpawnExplosion(SweepchargeParticles, SweepchargeColor, p.X, p.Y);
    e.Active = false;
    FScore += SweepchargePoints;
    if (!firstUse) break;
  }
  --FSweepchargeUses;
  // Straight to the score, not through AddScore: the high score follows, but an extra
  // ship waits for the next AddScore.
  if (FScore > FHighScore) FHighScore = FScore;
}

void TForm1::KillPlayer() {
  if (!FPlayerAlive || FInvulnTimer > 0) return;
  const TVec2 p = LaneCenter(FPlayerLane, 0);
  SpawnExplosion(ShipParticles, ShipColor, p.X, p.Y);
  FPlayerAlive = false;
  FRespawnTimer = RespawnDelay;
  --FLives;
}
