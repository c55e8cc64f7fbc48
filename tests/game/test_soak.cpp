// Long random play across many levels, checking after every frame step that the game state
// stays within its bounds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "tests/support/game_fixture.h"

namespace {

constexpr int SoakSteps = 250000;
constexpr int MaxStartLevel = 60;

class Soak : public GameFixture {
 protected:
  std::mt19937 rng{20240611u};

  double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
  bool Chance(double p) { return Uniform() < p; }

  // Frame times over the whole range, with its two ends and tiny steps now and then.
  double FrameTime() {
    const double r = Uniform();
    if (r < 0.05) return 0.0;
    if (r < 0.15) return MaxFrameStep;
    if (r < 0.2) return 1e-6 * Uniform();
    return MaxFrameStep * Uniform();
  }

  // Keys are held for a while and released, like fingers on a keyboard.
  void RandomKeys() {
    if (Chance(0.08)) FKeyLeft = !FKeyLeft;
    if (Chance(0.08)) FKeyRight = !FKeyRight;
    if (Chance(0.05)) FKeyFire = !FKeyFire || Chance(0.8);
    if (Chance(FKeyZap ? 0.2 : 0.004)) FKeyZap = !FKeyZap;
  }

  static bool Finite(double v) { return std::isfinite(v); }

  // Returns an empty string when every invariant holds, else the first one broken.
  const char* Check(std::int32_t previousScore) const {
    if (FPlayerLane < 0 || FPlayerLane >= LaneCount) return "ship lane";
    if (FScore < previousScore) return "score fell";
    if (FHighScore < FScore) return "high score below score";
    if (FLives < 0) return "lives below 0";
    if (FPlayerAlive && FLives < 1) return "a ship in play with no ship left";
    if (FEnemiesToSpawn < 0 || FEnemiesToSpawn > 3 * FLevel + 6) return "enemies to spawn";
    if (FSweepchargeUses < 0 || FSweepchargeUses > SweepchargesPerLevel) return "sweepcharge uses";
    if (!(FSweepchargeFlash >= 0 && FSweepchargeFlash <= SweepchargeFlashTime))
      return "sweepcharge flash";
    if (!(FMoveCooldown >= -MaxFrameStep && FMoveCooldown <= 0.075)) return "move cooldown";
    if (!(FFireCooldown >= -MaxFrameStep && FFireCooldown <= 0.11)) return "fire cooldown";
    if (!(FInvulnTimer >= -MaxFrameStep && FInvulnTimer <= 2.0)) return "invulnerability";
    if (!(FRespawnTimer >= -MaxFrameStep && FRespawnTimer <= 1.8)) return "respawn timer";
    if (!(FSpawnTimer >= -MaxFrameStep && FSpawnTimer <= 1.09)) return "spawn timer";
    const double warpZ = FWarpZ.load();
    if (!(warpZ >= 0 && warpZ < 1 + 0.85 * MaxFrameStep)) return "warp progress";
    // Only a game ending in the warp's last step may leave the warp at its end.
    if (warpZ >= 1 && (FPlayerAlive || FLives > 0)) return "warp left at 1 or more";
    if (!FWarping && warpZ != 0) return "warp progress outside the warp";
    for (double s : FSpikes) {
      if (!(s >= 0 && s <= 1)) return "spike depth";
    }
    for (const TEnemy& e : FEnemies) {
      if (!e.Active) continue;
      if (e.Lane < 0 || e.Lane >= LaneCount) return "enemy lane";
      if (e.Kind > ekDarter) return "enemy kind";
      if (!(e.Z >= 0 && e.Z <= 1)) return "enemy depth";
      // A spike layer on its way back is gone at 0.98, in the very step it gets there.
      if (e.Speed < 0 && !(e.Kind == ekSpikeLayer && e.Z < 0.98)) return "enemy going back";
      if (!Finite(e.Speed) || !Finite(e.HopTimer) || !Finite(e.FireTimer)) return "enemy timer";
      if (e.Hopping && !(e.HopProgress >= 0 && e.HopProgress < 1)) return "hop progress";
      if (e.Hopping && e.HopDir != 1 && e.HopDir != -1) return "hop direction";
      if (e.HopTimer > 3.0 || e.FireTimer > 3.0) return "enemy delay too long";
    }
    int shipShots = 0;
    for (const TBullet& b : FBullets) {
      if (!b.Active) continue;
      if (b.Lane < 0 || b.Lane >= LaneCount) return "shot lane";
      if (b.Hostile) {
        if (!(b.Z > 0 && b.Z < 0.85)) return "enemy shot depth";
      } else {
        ++shipShots;
        if (!(b.Z >= 0.02 && b.Z < 1)) return "ship shot depth";
      }
    }
    if (shipShots > 8) return "more than 8 ship shots";
    for (const TParticle& p : FParticles) {
      if (!p.Active) continue;
      if (!Finite(p.X) || !Finite(p.Y)) return "particle position";
      if (!(p.Life > 0 && p.Life < 0.8)) return "particle life";
      const double speed = std::hypot(p.VX, p.VY);
      if (!(speed >= 40 - 1e-9 && speed < 260 + 1e-9)) return "particle speed";
    }
    return "";
  }
};

TEST_F(Soak, RandomPlayAcrossLevelsKeepsTheStateInBounds) {
  RandSeed(777);
  bool levelsPlayed[MaxStartLevel + 8] = {};
  int games = 0, warps = 0, deaths = 0, extraShips = 0, highestLevel = 0;
  std::int32_t previousScore = 0;
  for (int step = 0; step < SoakSteps; ++step) {
    if (FGameOver && (FAttractMode || Chance(0.02))) {
      // A new game, often straight into a high level.
      StartNewGame();
      if (Chance(0.7)) {
        FLevel = 1 + static_cast<std::int32_t>(Uniform() * MaxStartLevel);
        StartLevel(FLevel);
      }
      // Some games start just short of an extra ship.
      if (Chance(0.5)) {
        FScore = FNextExtraLife - 1 - static_cast<std::int32_t>(Uniform() * 600);
        FHighScore = std::max(FHighScore, FScore);
      }
      previousScore = FScore;
      ++games;
    }
    RandomKeys();
    const std::int32_t level = FLevel;
    const std::int32_t lives = FLives;
    const bool alive = FPlayerAlive;
    UpdateGame(FrameTime());
    if (FLevel > level) ++warps;
    if (alive && !FPlayerAlive) ++deaths;
    if (FLives > lives) ++extraShips;
    if (FLevel < MaxStartLevel + 8) levelsPlayed[FLevel] = true;
    highestLevel = std::max(highestLevel, FLevel);

    const char* broken = Check(previousScore);
    ASSERT_STREQ(broken, "") << "at step " << step << ", level " << FLevel;
    previousScore = FScore;
  }
  int distinctLevels = 0;
  for (int l = 1; l <= MaxStartLevel; ++l) distinctLevels += levelsPlayed[l];
  std::printf("soak: %d steps, %d games, %d warps, %d ships lost, %d extra ships, "
              "%d of levels 1-%d played, highest %d\n",
              SoakSteps, games, warps, deaths, extraShips, distinctLevels, MaxStartLevel,
              highestLevel);
  // The run must have gone through the game's main turns, not idled on one screen.
  EXPECT_GT(games, 10);
  EXPECT_GT(warps, 10);
  EXPECT_GT(deaths, 50);
  EXPECT_GT(extraShips, 10);
  EXPECT_GE(distinctLevels, 50);
}

}  // namespace
