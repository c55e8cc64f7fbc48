#pragma once
// A game in progress with pools that a test fills by hand, plus readers for the sound cues.
#include "tests/support/fixture.h"

class GameFixture : public FormFixture {
 protected:
  // A fresh game on level `level`, with a ship that can be hit and a wave that waits.
  void Play(std::int32_t level = 1) {
    PlayFromLevel(level);
    FInvulnTimer = 0;
    FSpawnTimer = 1e9;
    FMoveCooldown = FFireCooldown = 0;
    FKeyLeft = FKeyRight = FKeyFire = FKeyZap = FZapLock = false;
    SilenceVoices();
  }

  // An enemy that neither hops nor fires unless the test says so.
  TEnemy& PutEnemy(int slot, TEnemyKind kind, std::int32_t lane, double z, double speed = 0) {
    TEnemy& e = PlaceEnemy(slot, kind, lane, z);
    e.Speed = speed;
    e.HopTimer = 1e9;
    e.HopDir = 1;
    e.FireTimer = 1e9;
    return e;
  }

  TBullet& PutShot(int slot, std::int32_t lane, double z, bool hostile) {
    return PlaceShot(slot, lane, z, hostile);
  }

  int ActiveEnemies() const {
    int n = 0;
    for (const TEnemy& e : FEnemies) n += e.Active;
    return n;
  }
  int ActiveShots(bool hostile) const {
    int n = 0;
    for (const TBullet& b : FBullets) n += b.Active && b.Hostile == hostile;
    return n;
  }
  int ActiveParticles() const {
    int n = 0;
    for (const TParticle& p : FParticles) n += p.Active;
    return n;
  }

  // A cue shows as an envelope above 0 after the test started from silence. No sound
  // device plays here (the null driver's buffers play only when told to), so the voices
  // are read and written as plain fields.
  void SilenceVoices() {
    FLaserEnv = FEnemyLaserEnv = FExplosionEnv = FZapEnv = FStepEnv = FWarpEnv = 0;
    FStepFreq = 0;
  }
};
