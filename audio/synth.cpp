// The synthesiser and the sound cues that game events write.
#include <algorithm>
#include <cmath>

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

namespace {
constexpr double SampleRate = 22050.0;
constexpr double Gate = 0.001;
constexpr double ClipLevel = 0.95;
constexpr double OutputScale = 28000.0;
constexpr double TwoPi = 6.283185307179586476925286766559;

// One step of a phase; exactly 1.0 stays, only a phase past 1 wraps.
inline double Advance(double phase, double pitch) {
  phase += pitch / SampleRate;
  if (phase > 1.0) phase -= 1.0;
  return phase;
}
inline double Square(double p) { return p < 0.5 ? 1.0 : -1.0; }
inline double Triangle(double p) { return 1.0 - 4.0 * std::fabs(p - 0.5); }
}  // namespace

void TForm1::FillAudio(std::int16_t* buffer, std::int32_t count) {
  if (count <= 0) return;
  TCriticalSectionGuard lock(FAudioLock);
  for (std::int32_t i = 0; i < count; ++i) {
    // The noise source steps once per sample whether or not a voice uses it.
    std::uint32_t s = FNoiseSeed;
    const bool out = (s & 1u) != 0;
    s >>= 1;
    if (out) s ^= 0xD0000001u;
    FNoiseSeed = s;
    const double noise = static_cast<double>(s & 0xFFFFu) / 32768.0 - 1.0;

    double mix = 0.0;
    if (FLaserEnv > Gate) {
      FLaserPhase = Advance(FLaserPhase, FLaserFreq);
      mix += 0.24 * FLaserEnv * Square(FLaserPhase);
      FLaserFreq = std::max(FLaserFreq - 6200.0 / SampleRate, 220.0);
      FLaserEnv *= 0.9982;
    }
    if (FEnemyLaserEnv > Gate) {
      FEnemyLaserPhase = Advance(FEnemyLaserPhase, FEnemyLaserFreq);
      mix += 0.2 * FEnemyLaserEnv * std::sin(TwoPi * FEnemyLaserPhase);
      FEnemyLaserFreq = std::max(FEnemyLaserFreq - 2800.0 / SampleRate, 160.0);
      FEnemyLaserEnv *= 0.9989;
    }
    if (FStepEnv > Gate) {
      FStepPhase = Advance(FStepPhase, FStepFreq);
      mix += 0.22 * FStepEnv * Triangle(FStepPhase);
      FStepEnv *= 0.994;
    }
    if (FZapEnv > Gate) {
      FZapPhase = Advance(FZapPhase, 180.0 + 900.0 * FZapEnv);
      mix += FZapEnv * (0.35 * Square(FZapPhase) + 0.35 * noise);
      FZapEnv *= 0.9993;
    }
    if (FExplosionEnv > Gate) {
      mix += 0.5 * FExplosionEnv * noise;
      FExplosionEnv *= 0.9995;
    }
    if (FWarpEnv > Gate) {
      FWarpPhase = Advance(FWarpPhase, 240.0 + 850.0 * (1.0 - FWarpZ.load()));
      mix += 0.24 * FWarpEnv * Triangle(FWarpPhase);
      FWarpEnv *= 0.9992;
    }

    mix = std::clamp(mix, -ClipLevel, ClipLevel);
    buffer[i] = static_cast<std::int16_t>(std::nearbyint(mix * OutputScale));
  }
}
