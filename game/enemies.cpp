// The wave: releasing enemies, and what each enemy does in a frame step.
#include <algorithm>
#include <cmath>

#include "app/Unit1.h"
#include "game/rules.h"
#include "platform/runtime.h"

namespace {
constexpr double SpawnZ = 1.0;
constexpr double HopRate = 4.5;          // HopProgress per second
constexpr double FireWindowNear = 0.15;  // enemies fire only between these depths
constexpr double FireWindowFar = 0.85;
constexpr double SpikeLayerTurnZ = 0.22;
constexpr double SpikeLayerLeaveZ = 0.98;
constexpr double RimZ = 0.001;       // kinds other than the hopper hop only this near the rim
constexpr double ReachShipZ = 0.03;

double SpawnInterval(std::int32_t level) { return std::max(1.15 - 0.06 * level, 0.35); }
double HopInterval(std::int32_t level) { return std::max(1.3 - 0.07 * level, 0.45); }
double FireInterval(std::int32_t level) { return std::max(2.4 - 0.12 * level, 0.9); }

double ClimbSpeed(TEnemyKind kind, std::int32_t level) {
  switch (kind) {
    case ekSplitter: return 0.014 * level + 0.17;
    case ekSpikeLayer: return 0.015 * level + 0.2;
    case ekDarter: return 0.02 * level + 0.28;
    case ekHopper: break;
  }
  return 0.018 * level + 0.22;
}
}  // namespace

TEnemyKind SpawnKind(std::int32_t level, double r) {
  if (level >= 2 && r < 0.25) return ekSplitter;
  if (level >= 2 && r < 0.48) return ekSpikeLayer;
  if (level >= 3 && r < 0.62) return ekDarter;
  return ekHopper;
}

void TForm1::UpdateSpawn(double dt) {
  if (FEnemiesToSpawn <= 0) return;
  FSpawnTimer -= dt;
  if (FSpawnTimer > 0) return;
  // The overshoot below 0 is dropped, not carried into the next interval.
  FSpawnTimer = SpawnInterval(FLevel);
  --FEnemiesToSpawn;
  const TEnemyKind kind = SpawnKind(FLevel, Random());
  const int lane = Random(LaneCount);
  SpawnEnemy(kind, lane, SpawnZ);
}

void TForm1::SpawnEnemy(TEnemyKind Kind, std::int32_t Lane, double Z) {
  for (TEnemy& e : FEnemies) {
    if (e.Active) continue;
    e.Active = true;
    e.Kind = Kind;
    e.Lane = Lane;
    e.Z = Z;
    e.Hopping = false;
    e.HopProgress = 0;
    e.HopTimer = 1.2 + 1.8 * Random();
    e.FireTimer = 1 + 2 * Random();
    e.Speed = ClimbSpeed(Kind, FLevel);
    return;
  }
  // A full pool loses the enemy; the wave counts it as released all the same.
}

std::int32_t TForm1::UpdateEnemies(double dt) {
  std::int32_t counted = 0;
  for (TEnemy& e : FEnemies) {
    if (!e.Active) continue;
    // Counted even if it is removed later in this step, so the warp waits one more step.
    ++counted;

    // A spike layer that has turned back keeps moving out even if one long step carried
    // it all the way to the rim; otherwise it would sit there and start hopping.
    const bool climbs = e.Z > 0 || e.Speed < 0;
    if (climbs) e.Z = std::max(e.Z - e.Speed * dt, 0.0);

    if (e.Kind == ekSpikeLayer && climbs) {
      if (FSpikes[e.Lane] > e.Z) FSpikes[e.Lane] = e.Z;
      if (e.Z <= SpikeLayerTurnZ) e.Speed = -std::fabs(e.Speed);
      if (e.Speed < 0 && e.Z >= SpikeLayerLeaveZ) {
        e.Active = false;
        continue;
      }
    }

    if (e.Kind == ekHopper || e.Z <= RimZ) {
      if (!e.Hopping) {
        e.HopTimer -= dt;
        if (e.HopTimer <= 0) {
          e.Hopping = true;
          e.HopProgress = 0;
          // By lane number, not the shorter way round a closed tube.
          e.HopDir = e.Lane < FPlayerLane ? 1 : -1;
        }
      } else {
        e.HopProgress += HopRate * dt;
        if (e.HopProgress >= 1) {
          e.Hopping = false;
          e.HopTimer = HopInterval(FLevel);
          const std::int32_t lane = e.Lane + e.HopDir;
          e.Lane = FTubeClosed ? (lane % LaneCount + LaneCount) % LaneCount
                               : std::clamp(lane, 0, LaneCount - 1);
        }
      }
    }

    if (e.Z > FireWindowNear && e.Z < FireWindowFar) {
      e.FireTimer -= dt;
      if (e.FireTimer <= 0) {
        e.FireTimer = FireInterval(FLevel);
        FireEnemyShot(e.Lane, e.Z);
      }
    }

    if (FPlayerAlive && e.Z <= ReachShipZ && e.Lane == FPlayerLane) {
      // Gone even when the ship is invulnerable and survives.
      e.Active = false;
      KillPlayer();
    }
  }
  return counted;
}

void TForm1::FireEnemyShot(std::int32_t Lane, double Z) {
  for (TBullet& b : FBullets) {
    if (b.Active) continue;
    b.Active = true;
    b.Hostile = true;
    b.Lane = Lane;
    b.Z = Z;
    CueEnemyShot();
    return;
  }
}
