#pragma once
// The main window as the benchmarks drive it: created like the tests' fixture, with every
// pool full and the HUD showing, so a frame is the worst case the game can produce.
#include "app/Unit1.h"
#include "tests/support/scene.h"

class BenchForm : public TSceneForm {
 public:
  BenchForm() : TSceneForm(4242) { FillWorstCase(); }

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
      PlaceEnemy(i, static_cast<TEnemyKind>(i % 4), (i * 5) % LaneCount, (i + 0.5) / MaxEnemies);
    }
    for (int i = 0; i < MaxBullets; ++i) {
      PlaceShot(i, (i * 3) % LaneCount, 0.02 + 0.96 * i / MaxBullets, i % 2 == 1);
    }
    for (int k = 0; k < LaneCount; ++k) PlaceSpike(k, 0.2 + 0.04 * k);
    for (int i = 0; i < MaxParticles; ++i) PlaceParticle(i, 100 + 7.3 * i, 80 + 5.1 * i, 0x40A0FF);
  }
};

// The one form of the run, made on first use (after the platform has started).
BenchForm& TheForm();

// Processor time the X server has used so far, in nanoseconds, when the run started the
// server itself (else -1): with the machine shared, work done is steadier than time taken.
long long XServerCpuNs();
