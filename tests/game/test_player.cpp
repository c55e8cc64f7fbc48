// The ship: countdowns, lane steps, shots, the sweepcharge, death, return and game over.
#include "tests/support/game_fixture.h"

namespace {

class Ship : public GameFixture {};

TEST_F(Ship, CountdownsRunOnEveryScreenAndOnlyTheFlashIsFloored) {
  // On the title screen only step 1 runs, but it does run.
  FSweepchargeFlash = 0.01;
  FMoveCooldown = 0.01;
  FFireCooldown = 0.01;
  UpdateGame(0.02);
  EXPECT_EQ(FSweepchargeFlash, 0.0);
  EXPECT_NEAR(FMoveCooldown, -0.01, 1e-12);
  EXPECT_NEAR(FFireCooldown, -0.01, 1e-12);
  // Once due, the cooldowns stop counting.
  UpdateGame(0.02);
  EXPECT_NEAR(FMoveCooldown, -0.01, 1e-12);
  EXPECT_NEAR(FFireCooldown, -0.01, 1e-12);
}

struct LaneStepCase {
  std::int32_t level;  // 1: closed ellipse, 4: the open V
  std::int32_t from;
  bool left, right;
  std::int32_t to;
  double cueFreq;  // 520 left, 580 right
};

TEST_F(Ship, LaneStepsWrapOnClosedTubesAndStopAtOpenEnds) {
  const LaneStepCase cases[] = {
      {1, 5, true, false, 4, 520},    {1, 5, false, true, 6, 580},
      {1, 0, true, false, 15, 520},   {1, 15, false, true, 0, 580},
      {1, 9, true, true, 8, 520},     // both held: left wins
      {4, 0, true, false, 0, 520},    {4, 15, false, true, 15, 580},
      {4, 7, false, true, 8, 580},    {4, 3, true, true, 2, 520},
  };
  for (const LaneStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " from " << c.from << " left "
                                    << c.left << " right " << c.right);
    Play(c.level);
    ASSERT_EQ(FTubeClosed, c.level != 4);
    FPlayerLane = c.from;
    FMoveCooldown = 0;
    FKeyLeft = c.left;
    FKeyRight = c.right;
    UpdateGame(0);
    EXPECT_EQ(FPlayerLane, c.to);
    // A step against an open end still costs the cooldown and still clicks.
    EXPECT_EQ(FMoveCooldown, 0.075);
    EXPECT_GT(FStepEnv, 0.0);
    EXPECT_EQ(FStepFreq, c.cueFreq);
  }
}

TEST_F(Ship, LaneStepWaitsForCooldownAndForALiveShip) {
  Play();
  FKeyRight = true;
  UpdateGame(0);
  EXPECT_EQ(FPlayerLane, 9);
  // Held on, the key steps again only once 0.075 s have passed.
  UpdateGame(0.05);
  EXPECT_EQ(FPlayerLane, 9);
  UpdateGame(0.03);
  EXPECT_EQ(FPlayerLane, 10);

  FPlayerAlive = false;
  FRespawnTimer = 10;
  FMoveCooldown = 0;
  SilenceVoices();
  UpdateGame(0.01);
  EXPECT_EQ(FPlayerLane, 10);
  EXPECT_EQ(FStepEnv, 0.0);
}

TEST_F(Ship, AShotLeavesFromTheShipsLaneAndStartsTheCooldown) {
  Play();
  FPlayerLane = 3;
  PutShot(0, 5, 0.5, true);
  FKeyFire = true;
  UpdateGame(0);
  const TBullet& b = FBullets[1];  // the first free slot
  EXPECT_TRUE(b.Active);
  EXPECT_FALSE(b.Hostile);
  EXPECT_EQ(b.Lane, 3);
  EXPECT_EQ(b.Z, 0.02);
  EXPECT_EQ(FFireCooldown, 0.11);
  EXPECT_GT(FLaserEnv, 0.0);
  // Held on, the next shot waits for the cooldown.
  UpdateGame(0.1);
  EXPECT_EQ(ActiveShots(false), 1);
  UpdateGame(0.02);
  EXPECT_EQ(ActiveShots(false), 2);
}

TEST_F(Ship, FireKeyDoesNothingWhenNoShotCanLeave) {
  struct Case {
    const char* what;
    int shipShots, enemyShots;
    bool alive, warping;
    double cooldown;
  };
  const Case cases[] = {
      {"eight of the ship's shots in flight", 8, 0, true, false, 0},
      {"every slot taken, most by enemy shots", 2, 38, true, false, 0},
      {"ship down", 0, 0, false, false, 0},
      {"warp running", 0, 0, true, true, 0},
      {"cooldown running", 0, 0, true, false, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play();
    int slot = 0;
    for (int i = 0; i < c.shipShots; ++i) PutShot(slot++, i % LaneCount, 0.3, false);
    for (int i = 0; i < c.enemyShots; ++i) PutShot(slot++, i % LaneCount, 0.5, true);
    FPlayerAlive = c.alive;
    FRespawnTimer = 10;
    FWarping = c.warping;
    FFireCooldown = c.cooldown;
    FirePlayerShot();
    EXPECT_EQ(ActiveShots(false), c.shipShots);
    EXPECT_EQ(FFireCooldown, c.cooldown);
    EXPECT_EQ(FLaserEnv, 0.0);
  }
}

TEST_F(Ship, NinthShotLeavesAsSoonAsOneOfTheEightIsGone) {
  Play();
  for (int i = 0; i < 8; ++i) PutShot(i, 8, 0.1 + 0.1 * i, false);
  FBullets[7].Z = 0.99;  // about to leave the tube
  FKeyFire = true;
  UpdateGame(0.001);
  EXPECT_EQ(ActiveShots(false), 8);
  EXPECT_TRUE(FBullets[7].Active);
  UpdateGame(0.01);  // slot 7 leaves the tube in the shot step, after the fire key
  EXPECT_FALSE(FBullets[7].Active);
  UpdateGame(0.001);
  EXPECT_EQ(ActiveShots(false), 8);
  EXPECT_TRUE(FBullets[7].Active);
  EXPECT_DOUBLE_EQ(FBullets[7].Z, 0.02 + 1.85 * 0.001);
}

TEST_F(Ship, SweepchargeFiresOncePerPress) {
  Play();
  PutEnemy(0, ekHopper, 2, 0.6);
  PutEnemy(1, ekDarter, 4, 0.7);
  FKeyZap = true;
  UpdateGame(0.01);
  EXPECT_EQ(FSweepchargeUses, 1);
  EXPECT_EQ(ActiveEnemies(), 0);
  PutEnemy(5, ekHopper, 2, 0.6);
  for (int i = 0; i < 20; ++i) UpdateGame(0.01);
  EXPECT_EQ(FSweepchargeUses, 1);
  EXPECT_TRUE(FEnemies[5].Active);
  FKeyZap = false;
  UpdateGame(0.01);
  FKeyZap = true;
  UpdateGame(0.01);
  EXPECT_EQ(FSweepchargeUses, 0);
  EXPECT_FALSE(FEnemies[5].Active);
}

TEST_F(Ship, FirstUseTakesEveryEnemySecondUseOnlyTheLowestSlot) {
  Play(3);
  const TEnemyKind kinds[] = {ekHopper, ekSplitter, ekSpikeLayer, ekDarter};
  for (int i = 0; i < 4; ++i) PutEnemy(3 + 2 * i, kinds[i], i, 0.5);
  FScore = 1000;
  FireSweepcharge();
  EXPECT_EQ(ActiveEnemies(), 0);  // the splitter does not split
  EXPECT_EQ(FScore, 1000 + 4 * 150);
  EXPECT_EQ(ActiveParticles(), 4 * 14);
  EXPECT_EQ(FParticles[0].Color, 0x8CFFFFu);
  EXPECT_EQ(FSweepchargeFlash, 0.35);
  EXPECT_GT(FZapEnv, 0.0);
  EXPECT_GT(FExplosionEnv, 0.0);

  for (int i = 0; i < 4; ++i) PutEnemy(9 - 2 * i, kinds[i], i, 0.5);
  FireSweepcharge();
  EXPECT_EQ(ActiveEnemies(), 3);
  EXPECT_FALSE(FEnemies[3].Active);
  EXPECT_EQ(FScore, 1000 + 5 * 150);
  EXPECT_EQ(FSweepchargeUses, 0);

  // No charge left: nothing at all.
  SilenceVoices();
  FSweepchargeFlash = 0;
  FireSweepcharge();
  EXPECT_EQ(ActiveEnemies(), 3);
  EXPECT_EQ(FSweepchargeFlash, 0.0);
  EXPECT_EQ(FZapEnv, 0.0);
}

TEST_F(Ship, SweepchargeIntoAnEmptyTubeStillSpendsTheCharge) {
  Play();
  FireSweepcharge();
  EXPECT_EQ(FSweepchargeUses, 1);
  EXPECT_EQ(FSweepchargeFlash, 0.35);
  EXPECT_GT(FZapEnv, 0.0);
  EXPECT_EQ(FExplosionEnv, 0.0);
}

TEST_F(Ship, APressThatCannotFireIsUsedUpUntilReleased) {
  struct Case {
    const char* what;
    bool down, warping;
  };
  const Case cases[] = {{"ship down", true, false}, {"warp running", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play();
    FEnemiesToSpawn = 1;  // keeps the warp from starting by itself
    PutEnemy(0, ekHopper, 2, 0.6);
    if (c.down) {
      FPlayerAlive = false;
      FRespawnTimer = 0.05;
    }
    FWarping = c.warping;
    FKeyZap = true;
    UpdateGame(0.01);
    EXPECT_EQ(FSweepchargeUses, SweepchargesPerLevel);
    EXPECT_TRUE(FZapLock);
    // Holding on past the return, or into the next level, fires nothing.
    for (int i = 0; i < 150; ++i) UpdateGame(0.01);
    EXPECT_TRUE(FPlayerAlive);
    EXPECT_FALSE(FWarping);
    EXPECT_EQ(FSweepchargeUses, SweepchargesPerLevel);
    FKeyZap = false;
    UpdateGame(0.01);
    FKeyZap = true;
    UpdateGame(0.01);
    EXPECT_EQ(FSweepchargeUses, SweepchargesPerLevel - 1);
  }
}

TEST_F(Ship, SweepchargePointsRaiseTheHighScoreButTheExtraShipWaitsForAddScore) {
  Play();
  FScore = 19900;
  FHighScore = 19950;
  PutEnemy(0, ekHopper, 1, 0.5);
  FireSweepcharge();
  EXPECT_EQ(FScore, 20050);
  EXPECT_EQ(FHighScore, 20050);
  EXPECT_EQ(FLives, 3);
  EXPECT_EQ(FNextExtraLife, 20000);
  AddScore(10);
  EXPECT_EQ(FLives, 4);
  EXPECT_EQ(FNextExtraLife, 40000);
}

TEST_F(Ship, KillPlayerSparesAnInvulnerableOrDownShip) {
  Play();
  FInvulnTimer = 0.5;
  KillPlayer();
  EXPECT_TRUE(FPlayerAlive);
  EXPECT_EQ(FLives, 3);
  EXPECT_EQ(ActiveParticles(), 0);

  FInvulnTimer = 0;
  FPlayerLane = 5;
  KillPlayer();
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FLives, 2);
  EXPECT_EQ(FRespawnTimer, 1.8);
  EXPECT_EQ(ActiveParticles(), 35);
  const TVec2 p = LaneCenter(5, 0);
  EXPECT_EQ(FParticles[0].X, p.X);
  EXPECT_EQ(FParticles[0].Y, p.Y);
  EXPECT_EQ(FParticles[0].Color, 0x3CE6FFu);

  KillPlayer();
  EXPECT_EQ(FLives, 2);
  EXPECT_EQ(ActiveParticles(), 35);
}

TEST_F(Ship, ReturnsAfterTheDelayInItsLaneWithEnemiesPushedBack) {
  Play();
  FPlayerLane = 11;
  PutEnemy(0, ekHopper, 11, 0.0);
  PutEnemy(1, ekDarter, 3, 0.34);
  PutEnemy(2, ekSplitter, 4, 0.35);
  PutEnemy(3, ekSpikeLayer, 5, 0.2, -0.3);
  FEnemies[3].Active = false;  // a free slot is left alone
  KillPlayer();
  FKeyLeft = true;
  // Enemies and the ship keep still (Speed 0) while the 1.8 s run down.
  for (int i = 0; i < 17; ++i) UpdateGame(0.1);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FPlayerLane, 11);
  EXPECT_EQ(FEnemies[0].Z, 0.0);
  EXPECT_NEAR(FRespawnTimer, 0.1, 1e-9);
  UpdateGame(0.11);
  EXPECT_TRUE(FPlayerAlive);
  EXPECT_EQ(FInvulnTimer, 2.0);  // not counted down in the step of the return
  EXPECT_EQ(FPlayerLane, 10);    // and it may step in that same frame step
  EXPECT_EQ(FEnemies[0].Z, 0.45);
  EXPECT_EQ(FEnemies[1].Z, 0.45);
  EXPECT_EQ(FEnemies[2].Z, 0.35);
  EXPECT_EQ(FEnemies[3].Z, 0.2);
  UpdateGame(0.5);
  EXPECT_EQ(FInvulnTimer, 1.5);

  // The return comes in the step that brings the delay to exactly 0.
  FInvulnTimer = 0;
  KillPlayer();
  ASSERT_FALSE(FPlayerAlive);
  FRespawnTimer = 0.125;
  UpdateGame(0.125);
  EXPECT_TRUE(FPlayerAlive);
}

TEST_F(Ship, LastShipLostEndsTheGameAtTheNextStep) {
  Play();
  FLives = 1;
  PutEnemy(0, ekHopper, 3, 0.5, 0.1);
  PutShot(1, 8, 0.01, true);
  UpdateGame(0.02);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FLives, 0);
  EXPECT_FALSE(FGameOver);
  const double z = FEnemies[0].Z;
  UpdateGame(0.001);
  EXPECT_TRUE(FGameOver);
  // Nothing moves any more, and the pools keep their contents.
  for (int i = 0; i < 10; ++i) UpdateGame(0.05);
  EXPECT_TRUE(FEnemies[0].Active);
  EXPECT_EQ(FEnemies[0].Z, z);
  EXPECT_GT(ActiveParticles(), 0);
}

TEST_F(Ship, AShotScoringAnExtraShipInTheSameStepSavesTheGame) {
  Play();
  FLives = 1;
  FScore = 19900;
  // Slot 0: an enemy shot that reaches the ship; slot 1: the ship's shot that hits a darter.
  PutShot(0, 8, 0.005, true);
  PutShot(1, 2, 0.5, false);
  PutEnemy(0, ekDarter, 2, 0.52);
  UpdateGame(0.01);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_EQ(FScore, 20150);
  EXPECT_EQ(FLives, 1);
  UpdateGame(0.01);
  EXPECT_FALSE(FGameOver);
  for (int i = 0; i < 18; ++i) UpdateGame(0.1);
  EXPECT_FALSE(FGameOver);
  EXPECT_TRUE(FPlayerAlive);
  EXPECT_EQ(FLives, 1);
}

}  // namespace
