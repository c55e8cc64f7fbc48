#pragma once
// The synthesiser's sample rules that need nothing of the form: FillAudio runs them for
// every sample, and their tests call them directly.
#include <cmath>

#include "game/measures.h"

namespace synth {
inline constexpr double SampleRate = AudioSampleRate;

// One step of a phase; exactly 1.0 stays, only a phase past 1 wraps.
inline double Advance(double phase, double pitch) {
  phase += pitch / SampleRate;
  if (phase > 1.0) phase -= 1.0;
  return phase;
}
inline double Square(double p) { return p < 0.5 ? 1.0 : -1.0; }

// One sample of the sweepcharge voice (a buzz: square plus the shared noise value): the
// pitch, 180 Hz plus 900 Hz times the envelope, follows the envelope before it decays.
inline double SweepchargeSample(double& env, double& phase, double noise) {
  phase = Advance(phase, 180.0 + 900.0 * env);
  const double sample = env * (0.35 * Square(phase) + 0.35 * noise);
  env *= 0.9993;
  return sample;
}
}  // namespace synth
