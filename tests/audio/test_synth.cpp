// The synthesiser against values worked out by hand, and the values the game's cues write.
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/synth.h"
#include "tests/support/game_fixture.h"

namespace {
constexpr std::uint32_t Seed = 0x98765432u;

class AudioSynth : public GameFixture {
 protected:
  AudioSynth() {
    // The device would otherwise refill buffers, and move the voices, under the test.
    DoneAudio();
    SilenceAll();
  }

  void SilenceAll() {
    FLaserEnv = FLaserFreq = FLaserPhase = 0;
    FEnemyLaserEnv = FEnemyLaserFreq = FEnemyLaserPhase = 0;
    FExplosionEnv = 0;
    FZapEnv = FZapPhase = 0;
    FStepEnv = FStepFreq = FStepPhase = 0;
    FWarpEnv = FWarpPhase = 0;
    FWarpZ = 0.0;
    FNoiseSeed = Seed;
  }

  std::vector<std::int16_t> Fill(int count) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(count, 0)) + 4, 0x5555);
    FillAudio(out.data(), count);
    return out;
  }
};

std::uint32_t NoiseStep(std::uint32_t s) {
  const bool out = s & 1u;
  s >>= 1;
  return out ? s ^ 0xD0000001u : s;
}
}  // namespace

TEST_F(AudioSynth, SilenceIsExactZerosWhileTheNoiseRuns) {
  const auto out = Fill(512);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
  std::uint32_t s = Seed;
  for (int i = 0; i < 512; ++i) s = NoiseStep(s);
  EXPECT_EQ(FNoiseSeed, s) << "one step per sample, voice or not";
  EXPECT_EQ(out[512], 0x5555) << "nothing written past the count";
}

TEST_F(AudioSynth, NoiseStepsFromTheSeed) {
  // The seed's low bit is 0: a plain shift; the next state's is 1: shift, then the mask.
  Fill(1);
  EXPECT_EQ(FNoiseSeed, 0x4C3B2A19u);
  Fill(1);
  EXPECT_EQ(FNoiseSeed, 0xF61D950Du);
}

TEST_F(AudioSynth, FirstNoiseValueThroughTheExplosion) {
  FExplosionEnv = 1.0;
  const auto out = Fill(1);
  // 0x2A19 = 10777: 10777/32768 - 1 = -0.671112..., times 0.5 and 28000 = -9395.57.
  EXPECT_EQ(out[0], -9396);
  EXPECT_DOUBLE_EQ(FExplosionEnv, 0.9995);
}

TEST_F(AudioSynth, CountOfZeroOrLessWritesNothing) {
  FLaserEnv = 1.0;
  FLaserFreq = 1450;
  for (int count : {0, -1, -512}) {
    const auto out = Fill(count);
    EXPECT_EQ(out[0], 0x5555) << count;
    EXPECT_EQ(FNoiseSeed, Seed) << count;
    EXPECT_EQ(FLaserEnv, 1.0) << count;
  }
}

TEST_F(AudioSynth, PlayerShotFromPhaseZero) {
  FLaserEnv = 1.0;
  FLaserFreq = 1450;
  const auto out = Fill(12);
  // 0.24 x 28000 = 6720, falling by the factor 0.9982 each sample; the square turns
  // negative in the eighth sample, when the phase has passed 0.5.
  const std::int16_t expected[12] = {6720,  6708,  6696,  6684,  6672,  6660,
                                     6648,  -6636, -6624, -6612, -6600, -6588};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << "sample " << i;
  EXPECT_NEAR(FLaserFreq, 1450 - 12 * 6200.0 / 22050, 1e-9);
  EXPECT_NEAR(FLaserEnv, std::pow(0.9982, 12), 1e-12);
}

TEST_F(AudioSynth, FirstSampleOfEachTonedVoice) {
  struct Case {
    const char* voice;
    double* env;
    double* pitch;  // null when the pitch follows the envelope
    double envValue, pitchValue;
    std::int16_t sample;
  } cases[] = {
      // 0.2 x 0.9 x sin(2 pi 780/22050) x 28000 = 1111.0
      {"enemy shot", &FEnemyLaserEnv, &FEnemyLaserFreq, 0.9, 780, 1111},
      // triangle at 520/22050: 1 - 4 x |0.0236 - 0.5| = -0.9057; x 0.22 x 0.8 x 28000
      {"lane step", &FStepEnv, &FStepFreq, 0.8, 520, -4463},
      // 1 x (0.35 x 1 + 0.35 x -0.671112) x 28000 = 3223.1, with the first noise value
      {"sweepcharge", &FZapEnv, nullptr, 1.0, 0, 3223},
      // pitch 1090 at warp 0: triangle -0.80227 x 0.24 x 0.85 x 28000 = -4582.55
      {"warp drone", &FWarpEnv, nullptr, 0.85, 0, -4583},
  };
  for (const Case& c : cases) {
    SilenceAll();
    *c.env = c.envValue;
    if (c.pitch) *c.pitch = c.pitchValue;
    EXPECT_EQ(Fill(1)[0], c.sample) << c.voice;
  }
}

TEST_F(AudioSynth, SweepchargeAndExplosionShareOneNoiseValue) {
  FZapEnv = 1.0;
  FExplosionEnv = 1.0;
  const auto out = Fill(1);
  // n = -0.671112: (0.35 + 0.35 n) + 0.5 n = -0.220445, x 28000 = -6172.47. A voice
  // drawing its own noise would hear a later value and step the source twice.
  EXPECT_EQ(out[0], -6172);
  EXPECT_EQ(FNoiseSeed, 0x4C3B2A19u) << "one step for the sample, not one per voice";
}

TEST(SynthVoice, SweepchargePitchFollowsItsEnvelopeBeforeTheDecay) {
  double env = 1.0, phase = 0.0;
  synth::SweepchargeSample(env, phase, 0.0);
  EXPECT_DOUBLE_EQ(phase, 1080 / 22050.0);
  EXPECT_DOUBLE_EQ(env, 0.9993);
  synth::SweepchargeSample(env, phase, 0.0);
  EXPECT_DOUBLE_EQ(phase, 1080 / 22050.0 + (180 + 900 * 0.9993) / 22050);
  // Near the end of its tail the tone has fallen almost to 180 Hz.
  env = 0.0011;
  const double before = phase;
  synth::SweepchargeSample(env, phase, 0.0);
  EXPECT_NEAR(phase - before, (180 + 900 * 0.0011) / 22050, 1e-12);
}

TEST_F(AudioSynth, SweepchargeVoiceKeepsItsPhaseAcrossBuffers) {
  FZapEnv = 1.0;
  Fill(1);
  Fill(1);
  EXPECT_DOUBLE_EQ(FZapPhase, 1080 / 22050.0 + (180 + 900 * 0.9993) / 22050);
}

TEST_F(AudioSynth, EnemyShotMatchesTheLibrarySine) {
  // The synthesiser works its sine out inline; over every pitch of the glide and phases
  // all round the circle its samples are those of the library's sine.
  double env = 0, freq = 0, phase = 0;
  int mismatches = 0, sounding = 0;
  for (int buffer = 0; buffer < 400; ++buffer) {
    if (buffer % 12 == 0) {
      CueEnemyShot();
      env = 0.9;
      freq = 780;
    }
    const auto out = Fill(512);
    for (int i = 0; i < 512; ++i) {
      double expected = 0;
      if (env > 0.001) {
        phase += freq / 22050;
        if (phase > 1) phase -= 1;
        expected = std::nearbyint(0.2 * env * std::sin(2 * 3.14159265358979323846 * phase) * 28000);
        freq = std::max(freq - 2800.0 / 22050, 160.0);
        env *= 0.9989;
        ++sounding;
      }
      mismatches += out[i] != expected;
    }
  }
  EXPECT_GT(sounding, 150000);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(AudioSynth, SweepsStopAtTheirFloor) {
  struct Case {
    double* env;
    double* freq;
    double start, after;
  } cases[] = {
      {&FLaserEnv, &FLaserFreq, 220.1, 220},
      {&FLaserEnv, &FLaserFreq, 220, 220},
      {&FEnemyLaserEnv, &FEnemyLaserFreq, 160.05, 160},
      {&FEnemyLaserEnv, &FEnemyLaserFreq, 160, 160},
  };
  for (const Case& c : cases) {
    SilenceAll();
    *c.env = 1.0;
    *c.freq = c.start;
    Fill(1);
    EXPECT_EQ(*c.freq, c.after) << c.start;
  }
  // The lane step keeps its pitch.
  SilenceAll();
  FStepEnv = 0.8;
  FStepFreq = 580;
  Fill(100);
  EXPECT_EQ(FStepFreq, 580);
}

TEST_F(AudioSynth, GateSkipsAVoiceWhole) {
  // At exactly 0.001 the voice is silent: phase, pitch and envelope stay; just above, it sounds.
  for (double env : {0.001, 0.0011}) {
    SilenceAll();
    FLaserEnv = env;
    FLaserFreq = 1450;
    FLaserPhase = 0.25;
    const auto out = Fill(1);
    const bool sounds = env > 0.001;
    EXPECT_EQ(FLaserPhase == 0.25, !sounds) << env;
    EXPECT_EQ(FLaserFreq == 1450, !sounds) << env;
    EXPECT_EQ(FLaserEnv == env, !sounds) << env;
    EXPECT_EQ(out[0], sounds ? 7 : 0) << env;  // 0.24 x 0.0011 x 28000 = 7.39
  }
}

TEST_F(AudioSynth, PhaseLandingOnOneIsNotReduced) {
  struct Case {
    const char* voice;
    double* env;
    double* freq;
    double* phase;
    double startPhase, freqValue;
    std::int16_t first, second;
  } cases[] = {
      // 0.75 + 5512.5/22050 = 1.0: the square gives -1; then 1.25 wraps to 0.25: +1.
      {"square", &FLaserEnv, &FLaserFreq, &FLaserPhase, 0.75,
       5512.5, -6720, 6708},
      // 0.5 + 11025/22050 = 1.0: the triangle gives -1; then 1.5 wraps to 0.5: +1 x 0.994.
      {"triangle", &FStepEnv, &FStepFreq, &FStepPhase, 0.5,
       11025, -6160, 6123},
  };
  for (const Case& c : cases) {
    SilenceAll();
    *c.env = 1.0;
    *c.freq = c.freqValue;
    *c.phase = c.startPhase;
    EXPECT_EQ(Fill(1)[0], c.first) << c.voice;
    EXPECT_EQ(*c.phase, 1.0) << c.voice;
    if (c.freq == &FLaserFreq) *c.freq = c.freqValue;  // undo the sweep
    EXPECT_EQ(Fill(1)[0], c.second) << c.voice;
  }
}

TEST_F(AudioSynth, HalfwayRoundsToEven) {
  // 0.24 x 28000 / 128 = 52.5 exactly; 3/128 gives 157.5.
  struct Case {
    double env, phase;
    std::int16_t sample;
  } cases[] = {{1.0 / 128, 0.0, 52}, {3.0 / 128, 0.0, 158}, {1.0 / 128, 0.6, -52}};
  for (const Case& c : cases) {
    SilenceAll();
    FLaserEnv = c.env;
    FLaserPhase = c.phase;
    FLaserFreq = 0;  // the phase stays where it is
    EXPECT_EQ(Fill(1)[0], c.sample) << c.env << " at " << c.phase;
  }
}

TEST_F(AudioSynth, EveryVoiceAtFullStrengthIsClipped) {
  FLaserEnv = FEnemyLaserEnv = FStepEnv = FZapEnv = FExplosionEnv = FWarpEnv = 1.0;
  FLaserFreq = 1450;
  FEnemyLaserFreq = 780;
  FStepFreq = 520;
  const auto out = Fill(4096);
  int clipped = 0;
  for (int i = 0; i < 4096; ++i) {
    ASSERT_GE(out[i], -26600) << i;
    ASSERT_LE(out[i], 26600) << i;
    clipped += out[i] == 26600 || out[i] == -26600;
  }
  EXPECT_GT(clipped, 0) << "the mix must actually have gone past the clip level";
}

TEST_F(AudioSynth, SecondShotResetsEnvelopeAndPitchNotPhase) {
  CuePlayerShot();
  Fill(100);
  const double phase = FLaserPhase;
  ASSERT_LT(FLaserEnv, 1.0);
  ASSERT_LT(FLaserFreq, 1450);
  CuePlayerShot();
  EXPECT_EQ(FLaserEnv, 1.0);
  EXPECT_EQ(FLaserFreq, 1450);
  EXPECT_EQ(FLaserPhase, phase) << "no cue writes a phase";
  const auto out = Fill(1);
  double next = phase + 1450 / 22050.0;
  if (next > 1) next -= 1;
  EXPECT_EQ(FLaserPhase, next);
  EXPECT_EQ(std::abs(out[0]), 6720) << "full strength again";
}

TEST_F(AudioSynth, WarpDronePitchFollowsTheWarp) {
  struct Case {
    double warpZ, pitch;
  } cases[] = {{0.0, 1090}, {0.5, 665}, {1.0, 240}};
  for (const Case& c : cases) {
    SilenceAll();
    FWarpEnv = 0.85;
    FWarpZ = c.warpZ;
    Fill(1);
    EXPECT_DOUBLE_EQ(FWarpPhase, c.pitch / 22050) << c.warpZ;
  }
  // A change of FWarpZ between buffers takes effect in the next one.
  SilenceAll();
  FWarpEnv = 0.85;
  Fill(10);
  const double before = FWarpPhase;
  FWarpZ = 1.0;
  Fill(1);
  EXPECT_DOUBLE_EQ(FWarpPhase - before, 240 / 22050.0);
}

TEST_F(AudioSynth, EnvelopesDieOutAfterTheirLength) {
  // Each voice falls below the gate within half a millisecond of its stated length.
  struct Case {
    const char* voice;
    double* env;
    double start, seconds;
  } cases[] = {
      {"player shot", &FLaserEnv, 1.0, 0.174},
      {"enemy shot", &FEnemyLaserEnv, 0.9, 0.280},
      {"lane step", &FStepEnv, 0.8, 0.050},
      {"sweepcharge", &FZapEnv, 1.0, 0.447},
      {"explosion", &FExplosionEnv, 1.0, 0.626},
      {"warp drone", &FWarpEnv, 0.85, 0.382},
  };
  for (const Case& c : cases) {
    SilenceAll();
    *c.env = c.start;
    FLaserFreq = 1450;
    FEnemyLaserFreq = 780;
    FStepFreq = 520;
    const int n = static_cast<int>(c.seconds * 22050);
    Fill(n - 12);
    EXPECT_GT(*c.env, 0.001) << c.voice;
    Fill(24);
    EXPECT_LE(*c.env, 0.001) << c.voice;
    const double stopped = *c.env;
    const auto tail = Fill(512);
    EXPECT_EQ(*c.env, stopped) << c.voice << ": a silent voice is not decayed further";
    for (int i = 0; i < 512; ++i) ASSERT_EQ(tail[i], 0) << c.voice;
  }
}

// ---- the cues the game writes ----------------------------------------------------------

class AudioCues : public AudioSynth {};

TEST_F(AudioCues, ExplosionsAddUpToOne) {
  struct Case {
    double before, after;
  } cases[] = {{0.0, 0.65}, {0.65, 1.0}, {1.0, 1.0}, {0.2, 0.85}, {0.35, 1.0}};
  for (const Case& c : cases) {
    FExplosionEnv = c.before;
    SpawnExplosion(4, 0xFFFFFF, 500, 400);
    EXPECT_DOUBLE_EQ(FExplosionEnv, c.after) << c.before;
  }
}

TEST_F(AudioCues, GameEventsWriteTheirVoices) {
  Play(1);
  SilenceAll();
  FirePlayerShot();
  EXPECT_EQ(FLaserEnv, 1.0);
  EXPECT_EQ(FLaserFreq, 1450);

  SilenceAll();
  FireEnemyShot(3, 0.7);
  EXPECT_EQ(FEnemyLaserEnv, 0.9);
  EXPECT_EQ(FEnemyLaserFreq, 780);

  SilenceAll();
  FireSweepcharge();
  EXPECT_EQ(FZapEnv, 1.0);

  SilenceAll();
  FWarping = true;
  FWarpZ = 0.2;
  UpdateWarp(0.01);
  EXPECT_EQ(FWarpEnv, 0.85);
  EXPECT_DOUBLE_EQ(FWarpZ.load(), 0.2085) << "the warp advanced before its cue";
}

TEST_F(AudioCues, ShotsWithoutASlotAreSilent) {
  Play(1);
  for (int i = 0; i < MaxBullets; ++i) PutShot(i, 0, 0.5, true);
  SilenceAll();
  FirePlayerShot();
  FireEnemyShot(3, 0.7);
  EXPECT_EQ(FLaserEnv, 0.0);
  EXPECT_EQ(FLaserFreq, 0.0);
  EXPECT_EQ(FEnemyLaserEnv, 0.0);
  EXPECT_EQ(FEnemyLaserFreq, 0.0);
}

TEST_F(AudioCues, LaneStepsClickEvenAgainstTheEndOfAnOpenTube) {
  // Find the open tube among the shapes.
  std::int32_t openLevel = 0;
  for (std::int32_t level = 1; level <= 6 && openLevel == 0; ++level) {
    BuildTube(level);
    if (!FTubeClosed) openLevel = level;
  }
  ASSERT_NE(openLevel, 0) << "one of the six shapes is open";
  Play(openLevel);
  ASSERT_FALSE(FTubeClosed);
  struct Case {
    std::int32_t lane;
    bool left;
    std::int32_t laneAfter;
    double freq;
  } cases[] = {{0, true, 0, 520}, {15, false, 15, 580}, {5, true, 4, 520}, {5, false, 6, 580}};
  for (const Case& c : cases) {
    SilenceAll();
    FPlayerLane = c.lane;
    FMoveCooldown = 0;
    FKeyLeft = c.left;
    FKeyRight = !c.left;
    UpdateLaneStep();
    EXPECT_EQ(FPlayerLane, c.laneAfter) << c.lane;
    EXPECT_EQ(FStepEnv, 0.8) << c.lane;
    EXPECT_EQ(FStepFreq, c.freq) << c.lane;
  }
}

TEST_F(AudioCues, SweepchargeSoundsBeforeItsVictimsExplode) {
  Play(1);
  PutEnemy(0, ekHopper, 2, 0.6);
  PutEnemy(1, ekDarter, 9, 0.4);
  SilenceAll();
  FireSweepcharge();
  EXPECT_EQ(FZapEnv, 1.0);
  EXPECT_DOUBLE_EQ(FExplosionEnv, 1.0) << "two explosions, capped";
}

TEST_F(AudioCues, StartingAGameWritesNoVoice) {
  FLaserEnv = 0.5;
  FLaserFreq = 900;
  FWarpEnv = 0.3;
  StartNewGame();
  EXPECT_EQ(FLaserEnv, 0.5);
  EXPECT_EQ(FLaserFreq, 900);
  EXPECT_EQ(FWarpEnv, 0.3);
  EXPECT_EQ(FStepEnv, 0.0);
  EXPECT_EQ(FExplosionEnv, 0.0);
}
