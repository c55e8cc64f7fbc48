// The synthesiser's worst case: one buffer of 512 samples with every voice sounding,
// reported as a multiple of real time (seconds of sound made per second of work).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/Unit1.h"

namespace {

// A window of its own with its device closed, so no callback fills beside the benchmark.
class AudioBenchForm : public TForm1 {
 public:
  AudioBenchForm() {
    DoCreate();
    DoneAudio();
  }
  ~AudioBenchForm() override { DoDestroy(); }

  void AllVoices() {
    TCriticalSectionGuard lock(FAudioLock);
    FLaserEnv = 1.0;
    FLaserFreq = 1450;
    FEnemyLaserEnv = 0.9;
    FEnemyLaserFreq = 780;
    FStepEnv = 0.8;
    FStepFreq = 580;
    FZapEnv = 1.0;
    FExplosionEnv = 1.0;
    FWarpEnv = 0.85;
    FWarpZ = 0.4;
  }
  void Fill(std::int16_t* buffer) { FillAudio(buffer, AudioBufferSamples); }
};

void BM_FillAudio(benchmark::State& state) {
  static AudioBenchForm form;
  alignas(16) std::int16_t buffer[AudioBufferSamples];
  for (auto _ : state) {
    // From their cue values every envelope stays above the gate for the whole buffer.
    form.AllVoices();
    form.Fill(buffer);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  constexpr double bufferSeconds = AudioBufferSamples / 22050.0;
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * bufferSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillAudio)->Unit(benchmark::kMicrosecond);

}  // namespace
