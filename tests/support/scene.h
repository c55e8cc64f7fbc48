#pragma once
// One way to put a game scene together by hand: the tests' fixture, the benchmarks' form
// and the artwork tool (tools/make-splash.cpp) derive from this window, so every pool is
// filled the same way wherever a scene is built.
#include <cstdint>

#include "app/Unit1.h"
#include "platform/runtime.h"

class TSceneForm : public TForm1 {
 protected:
  // The window created as the program creates it, with the random generator seeded so a
  // run repeats itself.
  explicit TSceneForm(std::uint32_t seed) {
    DoCreate();
    RandSeed(seed);
  }
  ~TSceneForm() override { DoDestroy(); }

  // A new game brought to `level` as the warps bring it there: the level's tube, wave and
  // ship, the score and lives of a new game.
  void PlayFromLevel(std::int32_t level) {
    StartNewGame();
    FLevel = level;
    StartLevel(level);
  }

  // No spike in any lane.
  void ClearSpikes() {
    for (double& s : FSpikes) s = 1.0;
  }
  // Every pool emptied and every spike gone.
  void ClearScene() {
    ClearSpikes();
    for (TEnemy& e : FEnemies) e.Active = false;
    for (TBullet& b : FBullets) b.Active = false;
    for (TParticle& p : FParticles) p.Active = false;
  }

  // An enemy in its slot: the record cleared, then its kind, lane and depth; every other
  // field (speed, timers, hop) is 0 for the caller to set.
  TEnemy& PlaceEnemy(int slot, TEnemyKind kind, std::int32_t lane, double z) {
    TEnemy& e = FEnemies[slot];
    e = TEnemy{};
    e.Active = true;
    e.Kind = kind;
    e.Lane = lane;
    e.Z = z;
    return e;
  }
  TBullet& PlaceShot(int slot, std::int32_t lane, double z, bool hostile) {
    TBullet& b = FBullets[slot];
    b = TBullet{true, lane, z, hostile};
    return b;
  }
  void PlaceSpike(std::int32_t lane, double tip) { FSpikes[lane] = tip; }
  // A particle at rest at (x, y) on the canvas.
  TParticle& PlaceParticle(int slot, double x, double y, TColor color, double life = 1) {
    TParticle& p = FParticles[slot];
    p = TParticle{};
    p.Active = true;
    p.X = x;
    p.Y = y;
    p.Life = life;
    p.Color = color;
    return p;
  }
};
