// Shots in flight: spike tips, hits on enemies, splitters, enemy shots, and the score.
#include "tests/support/game_fixture.h"

namespace {

// Puts shots, enemies and spikes into chosen slots and lanes, advances the game with UpdateGame,
// then checks which slots are still active, what was scored and what burst. Every test calls Play
// before placing anything, and the tables call it again for each case, since their expected scores
// and lives count from a new game. Many steps have length 0: nothing moves, so a collision is
// judged at exactly the depths written in the test. The last test calls AddScore directly and
// needs no shots.
class Shots : public GameFixture {};

// Each hit pushes the tip 0.14 toward the far end, capped at 1.0: five hits take 0.22 to 0.92, and
// the sixth would give 1.06 but stops at 1.0.
TEST_F(Shots, SixShotsClearASpikeWhoseTipIsAt022) {
  Play(1);
  FSpikes[3] = 0.22;
  const double before[] = {0.22, 0.36, 0.5, 0.64, 0.78, 0.92};
  const double tips[] = {0.36, 0.5, 0.64, 0.78, 0.92, 1.0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "shot " << i + 1);
    // Emptying the pool makes the count of 5 belong to this shot alone and puts its burst in slot
    // 0, which the position checks read.
    for (TParticle& p : FParticles) p.Active = false;
    PutShot(0, 3, 0.02, false);
    while (FBullets[0].Active) UpdateGame(0.01);
    EXPECT_NEAR(FSpikes[3], tips[i], 1e-12);
    EXPECT_EQ(FScore, 10 * (i + 1));
    // The shot stopped at the tip, and burst where it stood.
    const double z = FBullets[0].Z;
    EXPECT_GE(z, before[i] - 1e-12);
    // A shot covers 1.85 * 0.01 = 0.0185 per step and is stopped in the first step that brings it
    // to the tip or beyond, so it overshoots by less than one step.
    EXPECT_LT(z, before[i] + 1.85 * 0.01);
    EXPECT_EQ(ActiveParticles(), 5);
    // Thrown in the shot step, then moved once in the particle step that follows it.
    const TVec2 p = LaneCenter(3, z);
    EXPECT_DOUBLE_EQ(FParticles[0].X, p.X + FParticles[0].VX * 0.01);
    EXPECT_DOUBLE_EQ(FParticles[0].Y, p.Y + FParticles[0].VY * 0.01);
    EXPECT_EQ(FParticles[0].Color, 0x5AFF3Cu);
  }
  EXPECT_EQ(FSpikes[3], 1.0);
  // With the spike gone a shot flies out of the tube.
  PutShot(0, 3, 0.95, false);
  // 0.95 + 1.85 * 0.05 = 1.0425, beyond the far end. A tip at 1.0 counts as no spike, so the score
  // stays at 60.
  UpdateGame(0.05);
  EXPECT_FALSE(FBullets[0].Active);
  EXPECT_EQ(FScore, 60);
}

TEST_F(Shots, WhatAShotMeets) {
  enum Outcome { kNothing, kEnemy, kSpike };
  struct Case {
    const char* what;
    double spike, enemyZ, shotZ;
    std::int32_t enemyLane;
    Outcome outcome;
  };
  const Case cases[] = {
      {"enemy just within range beyond", 1.0, 0.579, 0.5, 3, kEnemy},
      {"enemy just within range nearer", 1.0, 0.421, 0.5, 3, kEnemy},
      {"enemy just out of range", 1.0, 0.581, 0.5, 3, kNothing},
      {"enemy in another lane", 1.0, 0.5, 0.5, 4, kNothing},
      {"enemy hidden deep behind a spike", 0.5, 0.6, 0.5, 3, kSpike},
      {"enemy close behind the tip, shot still in front", 0.5, 0.55, 0.48, 3, kEnemy},
      {"shot at the tip with an enemy next to it", 0.5, 0.5, 0.5, 3, kSpike},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(1);
    FSpikes[3] = c.spike;
    PutEnemy(0, ekHopper, c.enemyLane, c.enemyZ);
    PutShot(0, 3, c.shotZ, false);
    UpdateGame(0);
    EXPECT_EQ(FEnemies[0].Active, c.outcome != kEnemy);
    EXPECT_EQ(FBullets[0].Active, c.outcome == kNothing);
    EXPECT_EQ(FSpikes[3], c.outcome == kSpike ? std::min(c.spike + 0.14, 1.0) : c.spike);
    EXPECT_EQ(FScore, c.outcome == kEnemy ? 150 : c.outcome == kSpike ? 10 : 0);
  }
}

// Both enemies are in range, at distances 0 and 0.07. The search goes by slot number, so the
// darter in slot 2 takes the shot and the score is 250, not 150.
TEST_F(Shots, TheLowestSlotWinsNotTheNearestEnemy) {
  Play(1);
  PutEnemy(6, ekHopper, 5, 0.5);
  PutEnemy(2, ekDarter, 5, 0.57);
  PutShot(0, 5, 0.5, false);
  UpdateGame(0);
  EXPECT_FALSE(FEnemies[2].Active);
  EXPECT_TRUE(FEnemies[6].Active);
  EXPECT_EQ(FScore, 250);
}

TEST_F(Shots, EachKindHasItsPointsAndBurst) {
  struct Case {
    TEnemyKind kind;
    std::int32_t points, particles;
    TColor color;
  };
  const Case cases[] = {{ekHopper, 150, 14, 0x4646FF},
                        {ekSplitter, 100, 16, 0xFF50E6},
                        {ekSpikeLayer, 50, 14, 0x5AFF3C},
                        {ekDarter, 250, 18, 0xFFFF78}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
    Play(3);
    PutEnemy(4, c.kind, 9, 0.4);
    PutShot(7, 9, 0.37, false);
    UpdateGame(0);
    EXPECT_FALSE(FEnemies[4].Active);
    EXPECT_EQ(FScore, c.points);
    EXPECT_EQ(ActiveParticles(), c.particles);
    const TVec2 p = LaneCenter(9, 0.4);  // at the enemy, not at the shot
    EXPECT_EQ(FParticles[0].X, p.X);
    EXPECT_EQ(FParticles[0].Y, p.Y);
    // The burst fills slots from 0 upward, so its last particle sits at the kind's count minus
    // one.
    EXPECT_EQ(FParticles[c.particles - 1].Color, c.color);
    EXPECT_GT(FExplosionEnv, 0.0);
  }
}

// The first child goes to the lane above and the second to the lane below, both modulo 16. Unlike
// the ship's steps and the hops, this wraps on the open tube too: lane 0 on level 4 gives 1 and
// 15.
TEST_F(Shots, ASplitterLeavesTwoHoppersInItsNeighbourLanes) {
  struct Case {
    std::int32_t level;  // 4 is the open tube
    std::int32_t lane, first, second;
  };
  const Case cases[] = {{1, 7, 8, 6}, {4, 7, 8, 6}, {1, 0, 1, 15}, {1, 15, 0, 14},
                        {4, 0, 1, 15}, {4, 15, 0, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " lane " << c.lane);
    Play(c.level);
    // Occupies slot 0, so that the children are expected in slots 1 and 2.
    PutEnemy(0, ekDarter, 12, 0.9);
    PutEnemy(5, ekSplitter, c.lane, 0.6);
    PutShot(0, c.lane, 0.6, false);
    UpdateGame(0);
    EXPECT_FALSE(FEnemies[5].Active);
    // The splitter held its slot, so the children take the lowest other free ones.
    const TEnemy& a = FEnemies[1];
    const TEnemy& b = FEnemies[2];
    ASSERT_TRUE(a.Active);
    ASSERT_TRUE(b.Active);
    EXPECT_EQ(a.Kind, ekHopper);
    EXPECT_EQ(b.Kind, ekHopper);
    EXPECT_EQ(a.Lane, c.first);
    EXPECT_EQ(b.Lane, c.second);
    EXPECT_EQ(a.Z, 0.6);
    EXPECT_EQ(b.Z, 0.6);
    EXPECT_EQ(ActiveEnemies(), 3);
  }
}

// Shots are handled in slot order. Shot 0 splits the splitter into hoppers in lanes 8 (slot 1) and
// 6 (slot 2), and shot 1 then finds the first of them already in place.
TEST_F(Shots, ALaterShotInTheSamePassCanHitASplittersChild) {
  Play(2);
  PutEnemy(0, ekSplitter, 7, 0.6);
  PutShot(0, 7, 0.6, false);
  PutShot(1, 8, 0.6, false);
  UpdateGame(0);
  EXPECT_FALSE(FBullets[1].Active);
  EXPECT_EQ(FScore, 100 + 150);
  EXPECT_EQ(ActiveEnemies(), 1);
  EXPECT_EQ(FEnemies[2].Lane, 6);
}

TEST_F(Shots, ASplitterInAFullPoolLeavesFewerChildren) {
  for (int freeSlots : {1, 0}) {
    SCOPED_TRACE(testing::Message() << freeSlots << " free");
    Play(2);
    for (int i = 0; i < MaxEnemies - freeSlots; ++i) PutEnemy(i, ekDarter, 0, 0.95);
    // Replaces one of the darters just placed, so the number of free slots stays as set.
    PutEnemy(10, ekSplitter, 7, 0.5);
    PutShot(0, 7, 0.5, false);
    UpdateGame(0);
    EXPECT_FALSE(FEnemies[10].Active);
    // The same total holds for both cases: with one free slot the child makes up for the lost
    // splitter but one place stays empty, and with none there is just the loss, because the
    // splitter's own slot is not reused.
    EXPECT_EQ(ActiveEnemies(), MaxEnemies - 1);
    if (freeSlots == 1) {
      EXPECT_EQ(FEnemies[31].Kind, ekHopper);
      EXPECT_EQ(FEnemies[31].Lane, 8);  // the first child takes the one free slot
    }
  }
}

// An enemy shot covers 0.85 * 0.01 = 0.0085 in this step: from 0.008 it arrives, from 0.009 it is
// still 0.0005 short. The ship starts in lane 8 and steps before the shots move, so its new lane
// decides whether it is hit.
TEST_F(Shots, EnemyShotsDestroyTheShipOnlyOnArrivalInItsLane) {
  struct Case {
    const char* what;
    double z;
    std::int32_t lane;
    bool stepRight, invulnerable, down;
    bool destroyed;
  };
  const Case cases[] = {
      {"arrives in the ship's lane", 0.008, 8, false, false, false, true},
      {"lands exactly on the rim", 0.85 * 0.01, 8, false, false, false, true},
      {"not yet at the rim", 0.009, 8, false, false, false, false},
      {"arrives in another lane", 0.008, 9, false, false, false, false},
      {"ship has just left the lane", 0.008, 8, true, false, false, false},
      {"ship has just stepped into the lane", 0.008, 9, true, false, false, true},
      {"ship invulnerable", 0.008, 8, false, true, false, false},
      {"ship down", 0.008, 8, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(1);
    FKeyRight = c.stepRight;
    FInvulnTimer = c.invulnerable ? 1 : 0;
    if (c.down) {
      FPlayerAlive = false;
      FRespawnTimer = 1;
    }
    PutShot(3, c.lane, c.z, true);
    UpdateGame(0.01);
    // Arrival uses up the shot whether or not it destroys a ship.
    EXPECT_EQ(FBullets[3].Active, c.z - 0.85 * 0.01 > 0);
    EXPECT_EQ(FLives, c.destroyed ? 2 : 3);
    EXPECT_EQ(FPlayerAlive, !c.destroyed && !c.down);
  }
}

TEST_F(Shots, EnemyShotsMeetNothingOnTheirWay) {
  Play(1);
  FSpikes[3] = 0.3;
  PutEnemy(0, ekHopper, 3, 0.5);
  PutShot(0, 3, 0.5, true);   // through an enemy
  PutShot(1, 3, 0.32, true);  // past a spike's tip
  PutShot(2, 3, 0.21, true);  // past a shot of the ship coming the other way
  PutShot(3, 3, 0.2, false);
  // Shots 2 and 3 cross within this step: the enemy's goes from 0.21 to 0.2015, the ship's from
  // 0.2 to 0.2185.
  UpdateGame(0.01);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(FBullets[i].Active) << "slot " << i;
  EXPECT_TRUE(FEnemies[0].Active);
  EXPECT_EQ(FSpikes[3], 0.3);
  EXPECT_EQ(FScore, 0);
}

TEST_F(Shots, AddScoreRaisesTheHighScoreAndAwardsOneShipPerCall) {
  struct Case {
    std::int32_t score, next, points;
    std::int32_t score2, next2, lives2;
  };
  const Case cases[] = {
      {19990, 20000, 10, 20000, 40000, 4},   // exactly at the threshold
      {19000, 20000, 150, 19150, 20000, 3},  // not yet
      {39990, 40000, 250, 40240, 60000, 4},
      {45000, 20000, 10, 45010, 40000, 4},  // two passed: one ship now, one next call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.score << " + " << c.points);
    Play(1);
    FScore = c.score;
    FNextExtraLife = c.next;
    AddScore(c.points);
    EXPECT_EQ(FScore, c.score2);
    EXPECT_EQ(FNextExtraLife, c.next2);
    EXPECT_EQ(FLives, c.lives2);
  }
  // Continues from the last case: 45020 is still past the 40000 threshold, so this call awards the
  // second ship owed.
  AddScore(10);
  EXPECT_EQ(FLives, 5);
  EXPECT_EQ(FNextExtraLife, 60000);

  // Once passed, the high score follows every point.
  Play(1);
  FHighScore = 15000;
  FScore = 14990;
  AddScore(150);
  EXPECT_EQ(FHighScore, 15140);
  AddScore(10);
  EXPECT_EQ(FHighScore, 15150);
  // A score below the record leaves it alone.
  FScore = 0;
  AddScore(10);
  EXPECT_EQ(FHighScore, 15150);
}

}  // namespace
