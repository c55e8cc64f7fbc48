// The frame step with every pool full: steady play, and a frame full of hits, beside a
// plain copy of the same pools as the floor of touching that state once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "app/Unit1.h"
#include "platform/runtime.h"

namespace {

// The state that UpdateGame reads and writes, so a benchmark can start every run alike.
struct TGameSnapshot {
  TEnemy Enemies[MaxEnemies];
  TBullet Bullets[MaxBullets];
  double Spikes[LaneCount];
  TParticle Particles[MaxParticles];
  std::int32_t Score, HighScore, NextExtraLife, Lives, Level, PlayerLane, SweepchargeUses,
      EnemiesToSpawn;
  bool PlayerAlive, Warping, ZapLock;
  double RespawnTimer, InvulnTimer, MoveCooldown, FireCooldown, SweepchargeFlash, SpawnTimer;
};

// A second window of its own, so these runs leave the drawing benchmarks' form alone.
class UpdateForm : public TForm1 {
 public:
  UpdateForm() { DoCreate(); }
  ~UpdateForm() override { DoDestroy(); }

  void Step(double dt) { UpdateGame(dt); }

  // Level 17, full pools: each of the ship's 8 shots is in front of the spike of its lane
  // and scans all 32 enemies, and 32 enemy shots fill the rest of the shot pool.
  void FillSteady() {
    RandSeed(4242);
    StartNewGame();
    FLevel = 17;
    StartLevel(FLevel);
    FLives = 5;
    FInvulnTimer = 1e9;  // enemy shots arriving at the rim change nothing
    FEnemiesToSpawn = 1;
    FSpawnTimer = 1e9;
    FKeyFire = true;  // the fire key finds 8 shots in flight every frame
    for (int i = 0; i < MaxEnemies; ++i) {
      TEnemy& e = FEnemies[i];
      e = TEnemy{};
      e.Active = true;
      e.Kind = i % 4 == ekSpikeLayer ? ekDarter : static_cast<TEnemyKind>(i % 4);
      e.Lane = (i * 5) % LaneCount;
      e.Z = 0.3 + 0.6 * i / MaxEnemies;
      e.Speed = 0.4;
      e.HopTimer = 1e9;
      e.FireTimer = 1e9;
    }
    for (int i = 0; i < MaxBullets; ++i) {
      const bool hostile = i >= 8;
      FBullets[i] = TBullet{true, hostile ? i % LaneCount : i, hostile ? 0.2 : 0.05, hostile};
    }
    for (int i = 0; i < MaxParticles; ++i) {
      FParticles[i] = TParticle{true, 100.0 + 7 * i, 80.0 + 5 * i, 50, -30, 0.7, 0x40A0FF};
    }
  }

  // The same pools, with every ship shot about to hit an enemy (splitters among them) and
  // free particle slots for the bursts: the busiest ordinary frame.
  void FillHits() {
    FillSteady();
    for (int i = 0; i < 8; ++i) {
      TEnemy& e = FEnemies[i];
      e.Kind = i % 2 == 0 ? ekSplitter : ekDarter;
      e.Lane = i;
      e.Z = 0.07;
    }
    for (int i = 24; i < MaxEnemies; ++i) FEnemies[i].Active = false;  // room for children
    for (int i = 0; i < 60; ++i) FParticles[i].Active = false;
  }

  void Save(TGameSnapshot& s) const {
    std::copy(std::begin(FEnemies), std::end(FEnemies), s.Enemies);
    std::copy(std::begin(FBullets), std::end(FBullets), s.Bullets);
    std::copy(std::begin(FSpikes), std::end(FSpikes), s.Spikes);
    std::copy(std::begin(FParticles), std::end(FParticles), s.Particles);
    s.Score = FScore, s.HighScore = FHighScore, s.NextExtraLife = FNextExtraLife;
    s.Lives = FLives, s.Level = FLevel, s.PlayerLane = FPlayerLane;
    s.SweepchargeUses = FSweepchargeUses, s.EnemiesToSpawn = FEnemiesToSpawn;
    s.PlayerAlive = FPlayerAlive, s.Warping = FWarping, s.ZapLock = FZapLock;
    s.RespawnTimer = FRespawnTimer, s.InvulnTimer = FInvulnTimer;
    s.MoveCooldown = FMoveCooldown, s.FireCooldown = FFireCooldown;
    s.SweepchargeFlash = FSweepchargeFlash, s.SpawnTimer = FSpawnTimer;
  }

  void Load(const TGameSnapshot& s) {
    std::copy(std::begin(s.Enemies), std::end(s.Enemies), FEnemies);
    std::copy(std::begin(s.Bullets), std::end(s.Bullets), FBullets);
    std::copy(std::begin(s.Spikes), std::end(s.Spikes), FSpikes);
    std::copy(std::begin(s.Particles), std::end(s.Particles), FParticles);
    FScore = s.Score, FHighScore = s.HighScore, FNextExtraLife = s.NextExtraLife;
    FLives = s.Lives, FLevel = s.Level, FPlayerLane = s.PlayerLane;
    FSweepchargeUses = s.SweepchargeUses, FEnemiesToSpawn = s.EnemiesToSpawn;
    FPlayerAlive = s.PlayerAlive, FWarping = s.Warping, FZapLock = s.ZapLock;
    FRespawnTimer = s.RespawnTimer, FInvulnTimer = s.InvulnTimer;
    FMoveCooldown = s.MoveCooldown, FFireCooldown = s.FireCooldown;
    FSweepchargeFlash = s.SweepchargeFlash, FSpawnTimer = s.SpawnTimer;
  }

  const void* Pools() const { return FEnemies; }
};

UpdateForm& Form() {
  static UpdateForm form;
  return form;
}

// Full pools in steady play. Frames of 10 us keep the state as it was set up (nothing
// reaches an end in 256 of them); it is put back every 256 frames, a cost spread thin.
void BM_UpdateGame(benchmark::State& state) {
  UpdateForm& form = Form();
  form.FillSteady();
  TGameSnapshot start;
  form.Save(start);
  int n = 0;
  for (auto _ : state) {
    if (++n == 256) {
      n = 0;
      form.Load(start);
    }
    form.Step(1e-5);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateGame)->Unit(benchmark::kMicrosecond);

// A 1/60 s frame in which eight shots hit, four splitters split and eight bursts are thrown;
// the state is put back before every frame, and that copy is measured alone below.
void BM_UpdateGameHits(benchmark::State& state) {
  UpdateForm& form = Form();
  form.FillHits();
  TGameSnapshot start;
  form.Save(start);
  for (auto _ : state) {
    form.Load(start);
    form.Step(1.0 / 60);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateGameHits)->Unit(benchmark::kMicrosecond);

// Putting the state back alone: the floor of one pass over every pool.
void BM_GameStateCopy(benchmark::State& state) {
  UpdateForm& form = Form();
  form.FillHits();
  TGameSnapshot start;
  form.Save(start);
  for (auto _ : state) {
    form.Load(start);
    benchmark::DoNotOptimize(form.Pools());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GameStateCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
