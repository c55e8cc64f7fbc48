// Explosion bursts: the pool, the three draws per particle, straight flight and expiry.
#include <cmath>
#include <numbers>

#include "game/trig.h"
#include "platform/runtime.h"
#include "tests/support/game_fixture.h"

namespace {

class Particles : public GameFixture {};

TEST_F(Particles, EachParticleDrawsAngleThenSpeedThenLife) {
  Play(1);
  RandSeed(5);
  double expected[2][3];
  for (auto& p : expected) {
    // The angle is drawn in turns and goes through the game's own cosine and sine, which
    // agree with the library's to the last bits or near them.
    const double turns = Random();
    const double speed = 40 + 220 * Random();
    p[0] = speed * trig::CosTurns(turns);
    p[1] = speed * trig::SinTurns(turns);
    EXPECT_NEAR(p[0], speed * std::cos(2 * std::numbers::pi * turns), 1e-12);
    EXPECT_NEAR(p[1], speed * std::sin(2 * std::numbers::pi * turns), 1e-12);
    p[2] = 0.35 + 0.45 * Random();
  }
  RandSeed(5);
  SpawnExplosion(2, 0x123456, 300.5, 200.25);
  for (int i = 0; i < 2; ++i) {
    const TParticle& p = FParticles[i];
    EXPECT_TRUE(p.Active);
    EXPECT_EQ(p.X, 300.5);
    EXPECT_EQ(p.Y, 200.25);
    EXPECT_EQ(p.VX, expected[i][0]);
    EXPECT_EQ(p.VY, expected[i][1]);
    EXPECT_EQ(p.Life, expected[i][2]);
    EXPECT_EQ(p.Color, 0x123456u);
  }
  EXPECT_EQ(ActiveParticles(), 2);
}

TEST_F(Particles, ABurstTakesTheLowestFreeSlotsAndStopsWhenThePoolRunsOut) {
  Play(1);
  for (TParticle& p : FParticles) p = TParticle{true, 1, 2, 0, 0, 10, 0x111111};
  // 20 free slots spread over the pool.
  for (int i = 0; i < 20; ++i) FParticles[i * 6 + 1].Active = false;
  SpawnExplosion(35, 0x3CE6FF, 50, 60);
  EXPECT_EQ(ActiveParticles(), MaxParticles);
  int thrown = 0;
  for (int i = 0; i < MaxParticles; ++i) {
    const bool wasFree = i % 6 == 1;
    EXPECT_EQ(FParticles[i].Color, wasFree ? 0x3CE6FFu : 0x111111u) << "slot " << i;
    thrown += FParticles[i].Color == 0x3CE6FFu;
  }
  EXPECT_EQ(thrown, 20);

  // A full pool throws nothing, but the explosion still sounds.
  SilenceVoices();
  SpawnExplosion(5, 0xABCDEF, 0, 0);
  for (const TParticle& p : FParticles) EXPECT_NE(p.Color, 0xABCDEFu);
  EXPECT_GT(FExplosionEnv, 0.0);
}

TEST_F(Particles, ParticlesFlyStraightAndGoOutWhenTheirLifeRunsOut) {
  Play(1);
  FParticles[3] = TParticle{true, 100, 100, 40, -80, 0.125, 0xFFFFFF};
  FParticles[4] = TParticle{true, -500, 900, -100, 50, 0.5, 0xFFFFFF};  // off the canvas
  UpdateGame(0);
  EXPECT_EQ(FParticles[3].X, 100);
  EXPECT_EQ(FParticles[3].Life, 0.125);
  UpdateGame(0.0625);
  EXPECT_TRUE(FParticles[3].Active);
  EXPECT_EQ(FParticles[3].X, 102.5);
  EXPECT_EQ(FParticles[3].Y, 95);
  EXPECT_EQ(FParticles[3].Life, 0.0625);
  UpdateGame(0.0625);  // life exactly 0: out
  EXPECT_FALSE(FParticles[3].Active);
  EXPECT_TRUE(FParticles[4].Active);
  EXPECT_EQ(FParticles[4].X, -512.5);
  EXPECT_EQ(FParticles[4].Y, 906.25);
}

}  // namespace
