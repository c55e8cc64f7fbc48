// Game state: the title screen before the first game, new games and level starts.
#include "tests/support/game_fixture.h"

namespace {

// Checks the state the game holds before its first game, after a new game and after a level start.
// The tests write straight into the fixture's fields, call UpdateGame, StartNewGame or StartLevel,
// and read the fields back. Leftovers are chosen to differ from the expected result, such as a
// ship in lane 3 where lane 8 is due, so a reset that is skipped fails the test.
class GameState : public GameFixture {};

TEST_F(GameState, BeforeTheFirstGameTheTubeIsFullOfSpikesAndNothingMoves) {
  EXPECT_TRUE(FAttractMode);
  EXPECT_TRUE(FGameOver);
  EXPECT_EQ(FHighScore, 15000);
  EXPECT_EQ(FLevel, 1);
  // A spike is kept as the depth of its tip: 0 is the rim and 1 means no spike, so 0 is the
  // longest one.
  for (double s : FSpikes) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(ActiveEnemies() + ActiveShots(true) + ActiveShots(false) + ActiveParticles(), 0);
  FKeyFire = FKeyZap = FKeyLeft = true;
  // Fifty steps of 0.05 make 2.5, well past the 0.6 a level start puts in FSpawnTimer, so spawning
  // would show if it ran.
  for (int i = 0; i < 50; ++i) UpdateGame(0.05);
  EXPECT_EQ(ActiveEnemies() + ActiveShots(false), 0);
  EXPECT_FALSE(FPlayerAlive);
  EXPECT_FALSE(FZapLock);  // the weapons step does not run either
}

TEST_F(GameState, ANewGameKeepsTheRunsHighScore) {
  StartNewGame();
  FScore = 31000;
  FHighScore = 31000;
  FLevel = 7;
  FLives = 0;
  FGameOver = true;
  FNextExtraLife = 40000;
  StartNewGame();
  EXPECT_EQ(FHighScore, 31000);
  EXPECT_EQ(FScore, 0);
  EXPECT_EQ(FLives, StartLives);
  EXPECT_EQ(FLevel, 1);
  EXPECT_EQ(FNextExtraLife, ExtraLifeStep);
  EXPECT_FALSE(FGameOver);
  EXPECT_FALSE(FAttractMode);
  // The wave is 3 * level + 6, here 3 * 1 + 6.
  EXPECT_EQ(FEnemiesToSpawn, 9);
  EXPECT_EQ(FPlayerLane, 8);
}

TEST_F(GameState, EveryLevelStartsAfreshWhateverTheLastOneLeft) {
  for (std::int32_t level : {2, 9, 14}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    Play(1);
    FScore = 4321;
    FLives = 2;
    FPlayerAlive = false;
    FRespawnTimer = 0.7;
    FPlayerLane = 3;
    FSweepchargeUses = 0;
    FSweepchargeFlash = 0.2;
    FMoveCooldown = 0.05;
    FZapLock = true;
    for (double& s : FSpikes) s = 0.3;
    PutEnemy(5, ekHopper, 1, 0.5);
    PutShot(6, 1, 0.5, true);
    SpawnExplosion(3, 0xFFFFFF, 0, 0);
    FWarping = true;
    FWarpZ = 0.7;
    FLevel = level;
    StartLevel(level);
    // 12, 33 and 48 enemies for the three levels.
    EXPECT_EQ(FEnemiesToSpawn, 3 * level + 6);
    EXPECT_EQ(FSpawnTimer, 0.6);
    EXPECT_EQ(ActiveEnemies() + ActiveShots(true) + ActiveParticles(), 0);
    for (double s : FSpikes) EXPECT_EQ(s, 1.0);
    EXPECT_TRUE(FPlayerAlive);
    EXPECT_EQ(FInvulnTimer, 1.2);
    EXPECT_EQ(FPlayerLane, 8);
    EXPECT_EQ(FSweepchargeUses, 2);
    EXPECT_EQ(FSweepchargeFlash, 0.0);
    EXPECT_FALSE(FWarping);
    EXPECT_EQ(FWarpZ.load(), 0.0);
    // What a level start leaves alone.
    EXPECT_EQ(FRespawnTimer, 0.7);
    EXPECT_EQ(FScore, 4321);
    EXPECT_EQ(FLives, 2);
    EXPECT_EQ(FLevel, level);
    EXPECT_EQ(FMoveCooldown, 0.05);
    EXPECT_TRUE(FZapLock);
  }
}

}  // namespace
