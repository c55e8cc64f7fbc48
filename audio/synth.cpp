// The synthesiser and the sound cues that game events write.
#include <algorithm>
#include <cmath>

#include "audio/synth.h"
#include "game/trig.h"

#include "app/Unit1.h"

using synth::Advance;
using synth::SampleRate;
using synth::Square;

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

namespace {
constexpr double Gate = 0.001;
constexpr double ClipLevel = 0.95;
constexpr double OutputScale = 28000.0;

inline double Triangle(double p) { return 1.0 - 4.0 * std::fabs(p - 0.5); }

constexpr int Block = 64;
}  // namespace

void TForm1::FillAudio(std::int16_t* buffer, std::int32_t count) {
  if (count <= 0) return;
  TCriticalSectionGuard lock(FAudioLock);
  // The voices are worked on in locals and stored back after the buffer.
  double laserEnv = FLaserEnv, laserFreq = FLaserFreq, laserPhase = FLaserPhase;
  double enemyEnv = FEnemyLaserEnv, enemyFreq = FEnemyLaserFreq, enemyPhase = FEnemyLaserPhase;
  double explosionEnv = FExplosionEnv;
  double zapEnv = FZapEnv, zapPhase = FZapPhase;
  double stepEnv = FStepEnv, stepFreq = FStepFreq, stepPhase = FStepPhase;
  double warpEnv = FWarpEnv, warpPhase = FWarpPhase;
  std::uint32_t seed = FNoiseSeed;

  // A block at a time: first the voices step through their samples, keeping each one's
  // term apart (a silent voice's term is 0); then the enemy shot's sines, which no sample
  // waits on, all in one loop; then the terms are summed in voice order, clipped, rounded.
  double laser[Block], enemyAmp[Block], enemyAt[Block], step[Block], zap[Block],
      explosion[Block], warp[Block];
  for (std::int32_t base = 0; base < count; base += Block) {
    const int n = static_cast<int>(std::min<std::int32_t>(Block, count - base));
    const bool enemySounded = enemyEnv > Gate;
    for (int i = 0; i < n; ++i) {
      // The noise source steps once per sample whether or not a voice uses it.
      // Shift right; the mask goes in when the bit shifted out was 1.
      seed = (seed >> 1) ^ ((0u - (seed & 1u)) & 0xD0000001u);
      const double noise = static_cast<double>(seed & 0xFFFFu) / 32768.0 - 1.0;

      laser[i] = enemyAmp[i] = enemyAt[i] = step[i] = zap[i] = explosion[i] = warp[i] = 0.0;
      if (laserEnv > Gate) {
        laserPhase = Advance(laserPhase, laserFreq);
        laser[i] = 0.24 * laserEnv * Square(laserPhase);
        laserFreq = std::max(laserFreq - 6200.0 / SampleRate, 220.0);
        laserEnv *= 0.9982;
      }
      if (enemyEnv > Gate) {
        enemyPhase = Advance(enemyPhase, enemyFreq);
        enemyAmp[i] = 0.2 * enemyEnv;
        enemyAt[i] = enemyPhase;
        enemyFreq = std::max(enemyFreq - 2800.0 / SampleRate, 160.0);
        enemyEnv *= 0.9989;
      }
      if (stepEnv > Gate) {
        stepPhase = Advance(stepPhase, stepFreq);
        step[i] = 0.22 * stepEnv * Triangle(stepPhase);
        stepEnv *= 0.994;
      }
      if (zapEnv > Gate) {
        zap[i] = synth::SweepchargeSample(zapEnv, zapPhase, noise);
      }
      if (explosionEnv > Gate) {
        explosion[i] = 0.5 * explosionEnv * noise;
        explosionEnv *= 0.9995;
      }
      if (warpEnv > Gate) {
        // The one game value read here; the game writes it atomically.
        const double warpZ = FWarpZ.load(std::memory_order_relaxed);
        warpPhase = Advance(warpPhase, 240.0 + 850.0 * (1.0 - warpZ));
        warp[i] = 0.24 * warpEnv * Triangle(warpPhase);
        warpEnv *= 0.9992;
      }
    }
    if (enemySounded) {
      for (int i = 0; i < n; ++i) enemyAmp[i] *= trig::SinOfPhase(enemyAt[i]);
    }
    for (int i = 0; i < n; ++i) {
      double mix = 0.0;
      mix += laser[i];
      mix += enemyAmp[i];
      mix += step[i];
      mix += zap[i];
      mix += explosion[i];
      mix += warp[i];
      mix = std::min(std::max(mix, -ClipLevel), ClipLevel);
      buffer[base + i] = static_cast<std::int16_t>(std::nearbyint(mix * OutputScale));
    }
  }

  FLaserEnv = laserEnv, FLaserFreq = laserFreq, FLaserPhase = laserPhase;
  FEnemyLaserEnv = enemyEnv, FEnemyLaserFreq = enemyFreq, FEnemyLaserPhase = enemyPhase;
  FExplosionEnv = explosionEnv;
  FZapEnv = zapEnv, FZapPhase = zapPhase;
  FStepEnv = stepEnv, FStepFreq = stepFreq, FStepPhase = stepPhase;
  FWarpEnv = warpEnv, FWarpPhase = warpPhase;
  FNoiseSeed = seed;
}
