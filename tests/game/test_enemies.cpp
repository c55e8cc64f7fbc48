// The wave and the enemies: spawning, kinds, intervals, climbing, spikes, hops, fire and
// reaching the ship.
#include <array>
#include <cmath>
#include <vector>

#include "game/rules.h"
#include "platform/runtime.h"
#include "tests/support/game_fixture.h"

namespace {

class Enemies : public GameFixture {
 protected:
  // Releases n enemies one by one through the spawn step and counts their kinds.
  std::array<int, 4> KindCounts(std::int32_t level, int n) {
    Play(level);
    std::array<int, 4> counts{};
    for (int i = 0; i < n; ++i) {
      FEnemiesToSpawn = 1;
      FSpawnTimer = 0;
      UpdateSpawn(0);
      ++counts[FEnemies[0].Kind];
      FEnemies[0].Active = false;
    }
    return counts;
  }
};

TEST_F(Enemies, KindsComeInByLevel) {
  struct Case {
    std::int32_t level;
    double shares[4];  // hopper, splitter, spike layer, darter
  };
  const Case cases[] = {
      {1, {1.0, 0, 0, 0}},
      {2, {0.52, 0.25, 0.23, 0}},
      {3, {0.38, 0.25, 0.23, 0.14}},
      {40, {0.38, 0.25, 0.23, 0.14}},
  };
  constexpr int n = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    const std::array<int, 4> counts = KindCounts(c.level, n);
    for (int k = 0; k < 4; ++k) {
      if (c.shares[k] == 0) {
        EXPECT_EQ(counts[k], 0) << "kind " << k;
      } else {
        EXPECT_NEAR(counts[k] / double(n), c.shares[k], 0.025) << "kind " << k;
      }
    }
  }
}

// The shares above only pin the thresholds to a couple of hundredths: the draw's bands are
// pinned exactly at their edges, and replaying the draw of every spawn shows the spawn
// step hands its first draw to them.
TEST(SpawnKind, EachKindComesFromItsBandOfTheDraw) {
  struct Case {
    std::int32_t level;
    double r;
    TEnemyKind kind;
  };
  const auto under = [](double v) { return std::nextafter(v, 0.0); };
  const Case cases[] = {
      {1, 0.0, ekHopper},           {1, 0.3, ekHopper},          {1, 0.6, ekHopper},
      {2, 0.0, ekSplitter},         {2, under(0.25), ekSplitter}, {2, 0.25, ekSpikeLayer},
      {2, under(0.48), ekSpikeLayer}, {2, 0.48, ekHopper},        {2, 0.6, ekHopper},
      {3, under(0.25), ekSplitter}, {3, 0.25, ekSpikeLayer},    {3, under(0.48), ekSpikeLayer},
      {3, 0.48, ekDarter},          {3, under(0.62), ekDarter},  {3, 0.62, ekHopper},
      {3, under(1.0), ekHopper},    {25, 0.5, ekDarter},         {25, 0.62, ekHopper},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpawnKind(c.level, c.r), c.kind) << "level " << c.level << " r " << c.r;
  }
}

TEST_F(Enemies, SpawnStepTakesItsKindFromTheFirstDraw) {
  constexpr int n = 20000;
  for (const std::int32_t level : {1, 2, 3, 25}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    Play(level);
    // Each spawn draws the kind, the lane, the hop delay and the fire delay.
    RandSeed(99);
    std::vector<double> draws(n);
    for (double& r : draws) {
      r = Random();
      Random(16);
      Random();
      Random();
    }
    RandSeed(99);
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
      FEnemiesToSpawn = 1;
      FSpawnTimer = 0;
      UpdateSpawn(0);
      if (FEnemies[0].Kind != SpawnKind(level, draws[i]) && ++wrong <= 5) {
        ADD_FAILURE() << "r " << draws[i] << " gave kind " << int(FEnemies[0].Kind);
      }
      FEnemies[0].Active = false;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Enemies, SpawnDrawsKindThenLaneThenHopThenFireDelay) {
  Play(1);
  RandSeed(77);
  Random();  // the kind
  const int lane = Random(16);
  const double hop = 1.2 + 1.8 * Random();
  const double fire = 1 + 2 * Random();
  RandSeed(77);
  FSpawnTimer = 0.001;
  UpdateGame(0.002);
  const TEnemy& e = FEnemies[0];
  ASSERT_TRUE(e.Active);
  EXPECT_EQ(e.Lane, lane);
  EXPECT_DOUBLE_EQ(e.HopTimer, hop - 0.002);  // a hopper's delay runs at any depth
  EXPECT_EQ(e.FireTimer, fire);
  EXPECT_FALSE(e.Hopping);
  EXPECT_EQ(e.HopProgress, 0);
  // Placed at the far end, then it climbed in the same step.
  EXPECT_DOUBLE_EQ(e.Z, 1.0 - e.Speed * 0.002);
  EXPECT_EQ(FEnemiesToSpawn, 8);
}

TEST_F(Enemies, ClimbingSpeedsGrowWithTheLevel) {
  struct Case {
    TEnemyKind kind;
    double level1, level10;
  };
  const Case cases[] = {{ekHopper, 0.238, 0.4},
                        {ekSplitter, 0.184, 0.31},
                        {ekSpikeLayer, 0.215, 0.35},
                        {ekDarter, 0.3, 0.48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
    Play(1);
    SpawnEnemy(c.kind, 4, 1.0);
    EXPECT_DOUBLE_EQ(FEnemies[0].Speed, c.level1);
    FLevel = 10;
    SpawnEnemy(c.kind, 4, 1.0);
    EXPECT_DOUBLE_EQ(FEnemies[1].Speed, c.level10);
  }
}

TEST_F(Enemies, IntervalsShrinkWithTheLevelDownToTheirFloors) {
  struct Case {
    std::int32_t level;
    double spawn, hop, fire;
  };
  const Case cases[] = {
      {1, 1.09, 1.23, 2.28},
      {12, 0.43, 0.46, 0.96},
      {13, 0.37, 0.45, 0.9},
      {14, 0.35, 0.45, 0.9},
      {60, 0.35, 0.45, 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    Play(c.level);
    FSpawnTimer = 0.001;
    TEnemy& hopper = PutEnemy(10, ekHopper, 3, 0.9);
    hopper.Hopping = true;
    hopper.HopProgress = 0.99;
    PutEnemy(11, ekDarter, 5, 0.5).FireTimer = 0.001;
    UpdateGame(0.01);
    // The overshoot below 0 is not carried over.
    EXPECT_NEAR(FSpawnTimer, c.spawn, 1e-12);
    EXPECT_NEAR(FEnemies[10].HopTimer, c.hop, 1e-12);
    EXPECT_NEAR(FEnemies[11].FireTimer, c.fire, 1e-12);
  }
}

TEST_F(Enemies, AnEnemySpawnedIntoAFullPoolIsLostButCounted) {
  Play(1);
  for (int i = 0; i < MaxEnemies; ++i) PutEnemy(i, ekDarter, i % 16, 0.9);
  FEnemies[31].Lane = 3;
  FSpawnTimer = 0.001;
  UpdateGame(0.01);
  EXPECT_EQ(FEnemiesToSpawn, 8);
  EXPECT_EQ(ActiveEnemies(), MaxEnemies);
  EXPECT_EQ(FEnemies[31].Kind, ekDarter);
  EXPECT_EQ(FEnemies[31].Lane, 3);
  // The spawn stops once the wave is exhausted.
  FEnemiesToSpawn = 0;
  FSpawnTimer = -5;
  UpdateGame(0.01);
  EXPECT_EQ(FSpawnTimer, -5);
  EXPECT_EQ(FEnemiesToSpawn, 0);
}

TEST_F(Enemies, ClimbersStopAtTheRimAndOnlyHoppersHopOnTheWay) {
  Play(3);
  PutEnemy(0, ekHopper, 2, 0.5, 0.3).HopTimer = 0.02;
  PutEnemy(1, ekDarter, 4, 0.5, 0.3).HopTimer = 0.02;
  PutEnemy(2, ekSplitter, 6, 0.01, 0.3).HopTimer = 0.02;
  // Within 0.001 of the rim counts as at the rim.
  PutEnemy(3, ekDarter, 10, 0.001).HopTimer = 0.02;
  PutEnemy(4, ekSpikeLayer, 12, 0.0011).HopTimer = 0.02;
  UpdateGame(0.05);
  EXPECT_TRUE(FEnemies[0].Hopping);
  EXPECT_FALSE(FEnemies[1].Hopping);
  EXPECT_EQ(FEnemies[1].HopTimer, 0.02);  // stands still until the rim
  EXPECT_EQ(FEnemies[2].Z, 0.0);
  EXPECT_TRUE(FEnemies[2].Hopping);  // reached the rim in this step
  EXPECT_TRUE(FEnemies[3].Hopping);
  EXPECT_FALSE(FEnemies[4].Hopping);
  UpdateGame(0.05);
  EXPECT_EQ(FEnemies[2].Z, 0.0);
}

TEST_F(Enemies, HopAndFireDelaysActWhenTheyReachExactlyZero) {
  constexpr double dt = 0.03125;  // binary-exact, so the sums land on 0 and 1 exactly
  Play(1);
  FPlayerLane = 0;
  PutEnemy(0, ekHopper, 4, 0.9).HopTimer = dt;
  TEnemy& landing = PutEnemy(1, ekHopper, 6, 0.9);
  landing.Hopping = true;
  landing.HopDir = -1;
  landing.HopProgress = 1 - 4.5 * dt;
  PutEnemy(2, ekHopper, 9, 0.5).FireTimer = dt;
  UpdateGame(dt);
  EXPECT_TRUE(FEnemies[0].Hopping);
  EXPECT_EQ(FEnemies[0].HopDir, -1);
  EXPECT_FALSE(FEnemies[1].Hopping);
  EXPECT_EQ(FEnemies[1].Lane, 5);
  EXPECT_EQ(ActiveShots(true), 1);
}

TEST_F(Enemies, HopsGoTowardTheShipByLaneNumber) {
  struct Case {
    std::int32_t level;
    std::int32_t enemyLane, shipLane;
    std::int32_t landsIn;
  };
  const Case cases[] = {
      {1, 3, 8, 4},   {1, 12, 8, 11},
      {1, 8, 8, 7},    // in the ship's own lane: to the lane below
      {1, 0, 0, 15},   // ... wrapping on a closed tube
      {1, 0, 15, 1},   // the long way round, not the short one
      {2, 15, 3, 14},  {4, 0, 0, 0},  // an open tube's end holds it
      {4, 15, 2, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " enemy " << c.enemyLane
                                    << " ship " << c.shipLane);
    Play(c.level);
    FPlayerLane = c.shipLane;
    PutEnemy(0, ekHopper, c.enemyLane, 0.5).HopTimer = 0.005;
    UpdateGame(0.01);
    ASSERT_TRUE(FEnemies[0].Hopping);
    // The direction is fixed at the start and the lane changes only when the hop lands.
    FPlayerLane = (c.shipLane + 8) % LaneCount;
    UpdateGame(0.2);
    EXPECT_EQ(FEnemies[0].Lane, c.enemyLane);
    EXPECT_TRUE(FEnemies[0].Hopping);
    UpdateGame(0.03);
    EXPECT_EQ(FEnemies[0].Lane, c.landsIn);
    EXPECT_FALSE(FEnemies[0].Hopping);
  }
}

TEST_F(Enemies, AHopLandingInTheShipsLaneDestroysItInThatTurn) {
  Play(1);
  FPlayerLane = 8;
  TEnemy& e = PutEnemy(4, ekDarter, 7, 0.0);
  e.Hopping = true;
  e.HopDir = 1;
  e.HopProgress = 0.99;
  UpdateGame(0.01);
  EXPECT_FALSE(FEnemies[4].Active);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FLives, 2);
  EXPECT_EQ(FScore, 0);
}

TEST_F(Enemies, ReachingTheShip) {
  struct Case {
    const char* what;
    double z;
    bool shipsLane, invulnerable, shipDown;
    bool enemyGone, shipDestroyed;
  };
  const Case cases[] = {
      {"at 0.03 in the ship's lane", 0.03, true, false, false, true, true},
      {"just beyond 0.03", 0.031, true, false, false, false, false},
      {"at the rim in another lane", 0.0, false, false, false, false, false},
      {"invulnerable ship", 0.0, true, true, false, true, false},
      {"ship down", 0.0, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(1);
    FPlayerLane = 6;
    FInvulnTimer = c.invulnerable ? 1.0 : 0;
    if (c.shipDown) {
      FPlayerAlive = false;
      FRespawnTimer = 1;
    }
    PutEnemy(2, ekHopper, c.shipsLane ? 6 : 9, c.z);
    UpdateGame(0.001);
    EXPECT_EQ(FEnemies[2].Active, !c.enemyGone);
    EXPECT_EQ(FPlayerAlive, !c.shipDestroyed && !c.shipDown);
    EXPECT_EQ(FLives, c.shipDestroyed ? 2 : 3);
    // It never scores and has no explosion of its own.
    EXPECT_EQ(FScore, 0);
    EXPECT_EQ(ActiveParticles(), c.shipDestroyed ? 35 : 0);
  }
}

TEST_F(Enemies, SpikeLayerStretchesItsSpikeTurnsBackAndLeaves) {
  Play(2);
  FSpikes[4] = 0.6;
  TEnemy& e = PutEnemy(0, ekSpikeLayer, 4, 0.8, 0.4);
  e.HopTimer = 0.001;
  UpdateGame(0.05);  // 0.78: behind the tip, which does not recede
  EXPECT_DOUBLE_EQ(e.Z, 0.78);
  EXPECT_EQ(FSpikes[4], 0.6);
  for (int i = 0; i < 10; ++i) UpdateGame(0.05);  // 0.76 ... 0.58: the tip follows
  EXPECT_NEAR(e.Z, 0.58, 1e-12);
  EXPECT_EQ(FSpikes[4], e.Z);
  e.Z = 0.2201;
  UpdateGame(0);
  EXPECT_GT(e.Speed, 0);
  e.Z = 0.22;  // turns back at or below this depth
  UpdateGame(0);
  EXPECT_EQ(e.Speed, -0.4);
  EXPECT_EQ(FSpikes[4], 0.22);
  UpdateGame(0.05);
  EXPECT_NEAR(e.Z, 0.24, 1e-12);
  EXPECT_EQ(FSpikes[4], 0.22);
  EXPECT_FALSE(e.Hopping);
  // On its way out it leaves the tube at 0.98, with no points and no explosion.
  e.Z = 0.9799;
  UpdateGame(0);
  EXPECT_TRUE(e.Active);
  e.Z = 0.98;
  UpdateGame(0);
  EXPECT_FALSE(e.Active);
  EXPECT_EQ(FScore, 0);
  EXPECT_EQ(ActiveParticles(), 0);
  EXPECT_EQ(FSpikes[4], 0.22);  // the spike stays
}

TEST_F(Enemies, SpikeLayerCarriedToTheRimInOneStepStillGoesBack) {
  // Only at levels far beyond the usual can a layer cover its last 0.22 in one step.
  Play(2);
  TEnemy& e = PutEnemy(0, ekSpikeLayer, 4, 0.3, 10);
  e.HopTimer = 0.06;
  FPlayerLane = 9;
  UpdateGame(0.05);
  EXPECT_EQ(e.Z, 0.0);
  EXPECT_EQ(FSpikes[4], 0.0);
  EXPECT_LT(e.Speed, 0);
  UpdateGame(0.02);
  EXPECT_DOUBLE_EQ(e.Z, 0.2);
  for (int i = 0; i < 4; ++i) UpdateGame(0.02);
  EXPECT_FALSE(e.Active);
  EXPECT_FALSE(e.Hopping);
  EXPECT_EQ(e.Lane, 4);
}

TEST_F(Enemies, EnemiesFireOnlyInsideTheWindow) {
  struct Case {
    double z;
    bool fires;
  };
  const Case cases[] = {{0.0, false}, {0.15, false}, {0.151, true}, {0.5, true},
                        {0.849, true}, {0.85, false}, {1.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.z);
    Play(1);
    FPlayerLane = 2;
    PutEnemy(3, ekHopper, 11, c.z).FireTimer = 0.005;
    UpdateGame(0.01);
    ASSERT_EQ(ActiveShots(true), c.fires ? 1 : 0);
    EXPECT_EQ(FEnemyLaserEnv > 0, c.fires);
    if (c.fires) {
      EXPECT_EQ(FBullets[0].Lane, 11);
      EXPECT_NEAR(FBullets[0].Z, c.z - 0.85 * 0.01, 1e-12);  // placed, then moved
      EXPECT_NEAR(FEnemies[3].FireTimer, 2.28, 1e-12);
    } else {
      EXPECT_EQ(FEnemies[3].FireTimer, 0.005);  // the delay stands still
    }
  }
}

TEST_F(Enemies, ASpikeLayerFiresOnItsWayBackToo) {
  Play(2);
  PutEnemy(0, ekSpikeLayer, 7, 0.5, -0.2).FireTimer = 0.005;
  UpdateGame(0.01);
  EXPECT_EQ(ActiveShots(true), 1);
}

TEST_F(Enemies, AnEnemyShotIntoAFullShotPoolIsLostSilently) {
  Play(1);
  for (int i = 0; i < MaxBullets; ++i) PutShot(i, 0, 0.5, false);
  FireEnemyShot(4, 0.5);
  EXPECT_EQ(ActiveShots(true), 0);
  EXPECT_EQ(FEnemyLaserEnv, 0.0);
  FBullets[17].Active = false;
  FireEnemyShot(4, 0.5);
  EXPECT_TRUE(FBullets[17].Active);
  EXPECT_TRUE(FBullets[17].Hostile);
  EXPECT_GT(FEnemyLaserEnv, 0.0);
}

}  // namespace
