// The synthesiser and the sound cues that game events write.
#include <algorithm>

#include "app/Unit1.h"

void TForm1::CuePlayerShot() {
  TCriticalSectionGuard lock(FAudioLock);
  FLaserEnv = 1.0;
  FLaserFreq = 1450;
}

void TForm1::CueEnemyShot() {
  TCriticalSectionGuard lock(FAudioLock);
  FEnemyLaserEnv = 0.9;
  FEnemyLaserFreq = 780;
}

void TForm1::CueStepLeft() {
  TCriticalSectionGuard lock(FAudioLock);
  FStepEnv = 0.8;
  FStepFreq = 520;
}

void TForm1::CueStepRight() {
  TCriticalSectionGuard lock(FAudioLock);
  FStepEnv = 0.8;
  FStepFreq = 580;
}

void TForm1::CueSweepcharge() {
  TCriticalSectionGuard lock(FAudioLock);
  FZapEnv = 1.0;
}

void TForm1::CueExplosion() {
  TCriticalSectionGuard lock(FAudioLock);
  FExplosionEnv = std::min(FExplosionEnv + 0.65, 1.0);
}

void TForm1::CueWarp() {
  TCriticalSectionGuard lock(FAudioLock);
  FWarpEnv = 0.85;
}
