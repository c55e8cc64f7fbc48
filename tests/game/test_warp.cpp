// The level clear: when the warp starts, the warp with its spikes, and the change of level.
#include "tests/support/game_fixture.h"

namespace {

class Warp : public GameFixture {
 protected:
  // A level whose wave is spent, warping from `z`.
  void Warping(double z) {
    Play(1);
    FEnemiesToSpawn = 0;
    FWarping = true;
    FWarpZ = z;
  }
};

TEST_F(Warp, StartsOneStepAfterTheLastEnemyWasShotOrLeft) {
  struct Case {
    const char* what;
    TEnemyKind kind;
    double z, speed;
    bool shoot;
    double dt;
  };
  const Case cases[] = {{"shot", ekHopper, 0.5, 0, true, 0},
                        {"left the tube", ekSpikeLayer, 0.97, -0.4, false, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(1);
    FEnemiesToSpawn = 0;
    PutEnemy(3, c.kind, 8, c.z, c.speed);
    if (c.shoot) PutShot(0, 8, 0.5, false);
    UpdateGame(c.dt);
    EXPECT_FALSE(FEnemies[3].Active);
    EXPECT_FALSE(FWarping);  // it was counted in this step
    UpdateGame(0.01);
    EXPECT_TRUE(FWarping);
    EXPECT_EQ(FWarpZ.load(), 0.0);
  }
}

TEST_F(Warp, StartsInTheSameStepWhenTheSweepchargeTookTheLastEnemy) {
  Play(1);
  FEnemiesToSpawn = 0;
  PutEnemy(3, ekHopper, 2, 0.5);
  FKeyZap = true;
  UpdateGame(0.01);
  EXPECT_TRUE(FWarping);
}

TEST_F(Warp, WaitsForTheWaveAndForTheShip) {
  Play(1);
  FEnemiesToSpawn = 1;
  UpdateGame(0.01);
  EXPECT_FALSE(FWarping);

  // A wave cleared while the ship is down warps in the step of the return.
  FEnemiesToSpawn = 0;
  FPlayerAlive = false;
  FRespawnTimer = 0.05;
  UpdateGame(0.02);
  UpdateGame(0.02);
  EXPECT_FALSE(FWarping);
  UpdateGame(0.02);
  EXPECT_TRUE(FPlayerAlive);
  EXPECT_TRUE(FWarping);
}

TEST_F(Warp, AnEnemyLostToAFullPoolIsNotWaitedFor) {
  Play(1);
  FEnemiesToSpawn = 1;
  FSpawnTimer = 0.001;
  for (int i = 0; i < MaxEnemies; ++i) PutEnemy(i, ekHopper, i % 16, 0.9);
  UpdateGame(0.01);
  EXPECT_EQ(FEnemiesToSpawn, 0);
  for (TEnemy& e : FEnemies) e.Active = false;
  UpdateGame(0.01);
  EXPECT_TRUE(FWarping);
}

TEST_F(Warp, DuringTheWarpOnlyTheShipMovesAndTheLevelChangesAtOne) {
  Warping(0);
  FScore = 1234;
  FLives = 2;
  FEnemiesToSpawn = 3;
  FSpawnTimer = 0;
  PutShot(4, 2, 0.4, false);
  PutShot(5, 3, 0.4, true);
  SpawnExplosion(10, 0xFFFFFF, 100, 100);
  const TParticle particle = FParticles[0];
  FKeyRight = true;
  FKeyFire = true;
  double previous = 0;
  int steps = 0;
  while (FWarping) {
    SilenceVoices();
    UpdateGame(0.05);
    ++steps;
    EXPECT_GT(FWarpEnv, 0.0) << "step " << steps;
    // The drawing never sees the warp at 1 or more.
    ASSERT_LT(FWarpZ.load(), 1.0);
    if (!FWarping) break;
    EXPECT_NEAR(FWarpZ.load(), previous + 0.85 * 0.05, 1e-12);
    previous = FWarpZ.load();
    EXPECT_EQ(FBullets[4].Z, 0.4);
    EXPECT_EQ(FBullets[5].Z, 0.4);
    EXPECT_EQ(FParticles[0].X, particle.X);
    EXPECT_EQ(FParticles[0].Life, particle.Life);
    EXPECT_EQ(ActiveShots(false), 1);  // no firing in the warp
    EXPECT_EQ(FEnemiesToSpawn, 3);     // no spawning either
  }
  EXPECT_EQ(steps, 24);  // 24 x 0.0425 = 1.02
  EXPECT_EQ(FWarpZ.load(), 0.0);
  EXPECT_EQ(FLevel, 2);
  EXPECT_TRUE(FTubeClosed);
  EXPECT_EQ(FEnemiesToSpawn, 12);
  EXPECT_EQ(ActiveShots(false) + ActiveShots(true) + ActiveParticles(), 0);
  EXPECT_EQ(FPlayerLane, 8);
  EXPECT_EQ(FInvulnTimer, 1.2);
  EXPECT_EQ(FScore, 1234);
  EXPECT_EQ(FLives, 2);
}

TEST_F(Warp, TheShipMeetsASpikeOnceItsTipReachesTheRim) {
  struct Case {
    const char* what;
    double tip, warpZ, dt;
    std::int32_t spikeLane;
    bool invulnerable;
    bool met;
  };
  const Case cases[] = {
      {"no spike", 1.0, 0.95, 0.05, 8, false, false},
      {"tip still short of the rim", 0.5, 0.5, 0.05, 8, false, false},
      {"tip reaching the rim", 0.5, 0.58, 0.01, 8, false, true},
      {"tip long past the rim", 0.2, 0.9, 0.01, 8, false, true},
      {"spike in another lane", 0.2, 0.9, 0.01, 9, false, false},
      {"invulnerable ship", 0.5, 0.58, 0.01, 8, true, true},
      {"tip reached as the warp ends", 0.85, 0.99, 0.05, 8, false, true},
      // The warp's course ends at 1: the overshoot of its last step reaches no further.
      {"tip beyond the warp's reach", 0.86, 0.99, 0.05, 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Warping(c.warpZ);
    FSpikes[c.spikeLane] = c.tip;
    FInvulnTimer = c.invulnerable ? 1 : 0;
    const bool levelEnds = c.warpZ + 0.85 * c.dt >= 1;
    UpdateGame(c.dt);
    EXPECT_EQ(FLives, c.met && !c.invulnerable ? 2 : 3);
    if (!levelEnds) {
      EXPECT_EQ(FPlayerAlive, !c.met || c.invulnerable);
      // A spike that met the ship is gone, even when the ship survived it.
      EXPECT_EQ(FSpikes[c.spikeLane], c.met ? 1.0 : c.tip);
      EXPECT_EQ(ActiveParticles(), c.met && !c.invulnerable ? 35 : 0);
    } else {
      EXPECT_EQ(FLevel, 2);
      EXPECT_TRUE(FPlayerAlive);
    }
  }
}

TEST_F(Warp, LanesCanBeChangedAroundSpikesDuringTheWarp) {
  Warping(0.3);
  FSpikes[8] = 0.4;
  FSpikes[9] = 0.1;
  FKeyLeft = true;  // away from a spike that has not reached the rim yet
  UpdateGame(0.01);
  EXPECT_EQ(FPlayerLane, 7);
  EXPECT_TRUE(FPlayerAlive);
  FKeyLeft = false;
  for (int i = 0; i < 10; ++i) UpdateGame(0.01);
  EXPECT_TRUE(FPlayerAlive);
  // Into a lane whose spike is already at the rim: met at once.
  FKeyRight = true;
  UpdateGame(0.01);
  UpdateGame(0.08);
  EXPECT_EQ(FPlayerLane, 9);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FSpikes[9], 1.0);
  EXPECT_EQ(FSpikes[8], 0.4);
}

TEST_F(Warp, AShipLostInTheWarpWithShipsLeftReturnsWithTheNextLevel) {
  Warping(0.5);
  FSpikes[8] = 0.2;
  UpdateGame(0.01);
  ASSERT_FALSE(FPlayerAlive);
  while (FWarping) UpdateGame(0.05);
  EXPECT_EQ(FLevel, 2);
  EXPECT_TRUE(FPlayerAlive);
  EXPECT_EQ(FInvulnTimer, 1.2);
  EXPECT_EQ(FLives, 2);
  EXPECT_GT(FRespawnTimer, 0);  // left as it was
}

TEST_F(Warp, TheLastShipLostInTheWarpEndsTheGameUnderAStandingWarp) {
  struct Case {
    const char* what;
    double warpZ, dt;
  };
  const Case cases[] = {{"mid-warp", 0.5, 0.01}, {"in the warp's last step", 0.99, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Warping(c.warpZ);
    FLives = 1;
    FSpikes[8] = 0.2;
    UpdateGame(c.dt);
    EXPECT_FALSE(FPlayerAlive);
    EXPECT_EQ(FLives, 0);
    // No new level brings back a ship that is not there.
    EXPECT_EQ(FLevel, 1);
    EXPECT_TRUE(FWarping);
    const double z = FWarpZ.load();
    UpdateGame(0.01);
    EXPECT_TRUE(FGameOver);
    EXPECT_FALSE(FPlayerAlive);
    EXPECT_EQ(FWarpZ.load(), z);
  }
}

}  // namespace
