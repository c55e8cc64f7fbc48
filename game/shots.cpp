// Shots in flight, what they hit, and the score with its extra ships.
#include <algorithm>
#include <cmath>

#include "app/Unit1.h"

namespace {
constexpr double ShipShotSpeed = 1.85;
constexpr double EnemyShotSpeed = 0.85;
constexpr double HitRange = 0.08;
constexpr double SpikeShortening = 0.14;
constexpr std::int32_t SpikePoints = 10;
constexpr std::int32_t SpikeParticles = 5;
constexpr TColor SpikeColor = 0x5AFF3C;

struct TKindReward {
  std::int32_t Points;
  std::int32_t Particles;
  TColor Color;
};

// Indexed by TEnemyKind.
constexpr TKindReward KindRewards[] = {
    {150, 14, 0x4646FF},  // ekHopper
    {100, 16, 0xFF50E6},  // ekSplitter
    {50, 14, 0x5AFF3C},   // ekSpikeLayer
    {250, 18, 0xFFFF78},  // ekDarter
};
}  // namespace

void TForm1::UpdateShots(double dt) {
  for (TBullet& b : FBullets) {
    if (!b.Active) continue;

    if (b.Hostile) {
      b.Z -= EnemyShotSpeed * dt;
      if (b.Z <= 0) {
        b.Active = false;
        // Only the ship's lane at the moment of arrival counts.
        if (FPlayerAlive && b.Lane == FPlayerLane) KillPlayer();
      }
      continue;
    }

    b.Z += ShipShotSpeed * dt;
    if (b.Z >= 1) {
      b.Active = false;
      continue;
    }
    double& spike = FSpikes[b.Lane];
    if (spike <= b.Z) {
      spike = std::min(spike + SpikeShortening, 1.0);
      b.Active = false;
      const TVec2 p = LaneCenter(b.Lane, b.Z);
      SpawnExplosion(SpikeParticles, SpikeColor, p.X, p.Y);
      AddScore(SpikePoints);
      continue;
    }
    for (TEnemy& e : FEnemies) {
      if (!e.Active || e.Lane != b.Lane || std::fabs(e.Z - b.Z) >= HitRange) continue;
      b.Active = false;
      const TVec2 p = LaneCenter(e.Lane, e.Z);
      const TKindReward& reward = KindRewards[e.Kind];
      SpawnExplosion(reward.Particles, reward.Color, p.X, p.Y);
      AddScore(reward.Points);
      if (e.Kind == ekSplitter) {
        // The splitter still holds its slot, so its children take the lowest other ones.
        SpawnEnemy(ekHopper, (e.Lane + 1) % LaneCount, e.Z);
        SpawnEnemy(ekHopper, (e.Lane + LaneCount - 1) % LaneCount, e.Z);
      }
      e.Active = false;
      break;
    }
  }
}

void TForm1::AddScore(std::int32_t Points) {
  FScore += Points;
  if (FScore > FHighScore) FHighScore = FScore;
  // One ship per call, so a threshold passed earlier without a call is caught up here.
  if (FScore >= FNextExtraLife) {
    ++FLives;
    FNextExtraLife += ExtraLifeStep;
  }
}
