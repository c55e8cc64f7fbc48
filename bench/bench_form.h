#pragma once
// The main window as the benchmarks drive it: created like the tests' fixture, with every
// pool full and the HUD showing, so a frame is the worst case the game can produce.
#include "app/Unit1.h"
#include "platform/runtime.h"

class BenchForm : public TForm1 {
 public:
  BenchForm() {
    DoCreate();
    RandSeed(4242);
    FillWorstCase();
  }
  ~BenchForm() override { DoDestroy(); }

  void Render() { RenderFrame(); }
  void Present() { PresentFrame(); }
  TBitmap& Back() { return *FBackBuffer; }

 private:
  void FillWorstCase() {
    StartNewGame();
    FAttractMode = false;
    FGameOver = false;
    FPlayerAlive = true;
    FInvulnTimer = 0;
    FScore = 1234560;
    FLevel = 17;
    FLives = 5;
    FSweepchargeUses = 1;
    BuildTube(FLevel);
    for (int i = 0; i < MaxEnemies; ++i) {
      FEnemies[i] = TEnemy{};
      FEnemies[i].Active = true;
      FEnemies[i].Kind = static_cast<TEnemyKind>(i % 4);
      FEnemies[i].Lane = (i * 5) % LaneCount;
      FEnemies[i].Z = (i + 0.5) / MaxEnemies;
    }
    for (int i = 0; i < MaxBullets; ++i) {
      FBullets[i] = TBullet{true, (i * 3) % LaneCount, 0.02 + 0.96 * i / MaxBullets, i % 2 == 1};
    }
    for (int k = 0; k < LaneCount; ++k) FSpikes[k] = 0.2 + 0.04 * k;
    for (int i = 0; i < MaxParticles; ++i) {
      FParticles[i] = TParticle{};
      FParticles[i].Active = true;
      FParticles[i].X = 100 + 7.3 * i;
      FParticles[i].Y = 80 + 5.1 * i;
      FParticles[i].Life = 1;
      FParticles[i].Color = 0x40A0FF;
    }
  }
};

// The one form of the run, made on first use (after the platform has started).
BenchForm& TheForm();
