/*
 * Starts a game directly on the fixture's form and pins its opening state.
 */
#include "tests/support/fixture.h"

TEST_F(FormFixture, NewGameStartsInLaneEight) {
  StartNewGame();
  EXPECT_EQ(FPlayerLane, 8);
  EXPECT_EQ(FLives, 3);
  EXPECT_EQ(FEnemiesToSpawn, 9);
}
