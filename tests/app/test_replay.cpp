// Recording a game through the frame loop, and verifying the recording: the verifier must
// play back exactly the game that was recorded, picture for picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/verify.h"
#include "platform/timing.h"
#include "tests/support/fixture.h"

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("kalvern-test-") + name + "-" + std::to_string(std::random_device{}())))
      .string();
}

// A second window, made as the program makes its own, that verifies a recording.
class VerifyForm : public TSceneForm {
 public:
  VerifyForm() : TSceneForm(99) {}
  TVerifyResult Verify(const TReplay& replay) {
    return VerifyReplay(*this, std::make_unique<TReplay>(replay));
  }
};

class Recording : public FormFixture {
 protected:
  Recording() {
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
  }
  ~Recording() override {
    platform_testing::FreezeCounter(false);
    std::filesystem::remove(path_);
  }

  void Record(std::uint32_t seed) {
    auto writer = std::make_unique<TReplayWriter>();
    std::string error;
    ASSERT_TRUE(writer->Open(path_, seed, error)) << error;
    StartRecording(std::move(writer));
  }
  // One frame through the real frame loop, `ticks` after the previous one, and the
  // picture it drew into the running hash.
  void FrameAfter(std::int64_t ticks) {
    platform_testing::FreezeCounter(true, FLastTick + ticks);
    bool done = true;
    AppIdle(nullptr, done);
    video_.AddBlock(FBackBuffer->ScanLine(0), std::size_t{VirtualWidth} * VirtualHeight * 4);
  }
  TReplay Finish() {
    FRecorder.reset();  // the end of the game writes the rest
    TReplay r;
    std::string error;
    EXPECT_TRUE(LoadReplay(path_, r, error)) << error;
    return r;
  }

  std::string path_ = TempPath("recording");
  TStreamHash video_;
};

TEST_F(Recording, KeepsTheSeedEachMeasuredStepAndTheKeysAfterTheFocusGate) {
  Record(4242);
  const std::int64_t f = FFreq;
  struct FrameCase {
    std::int64_t ticks;
    bool focused;
    int vk;  // a key held, 0 for none
    std::uint8_t keys;
  };
  const FrameCase frames[] = {
      {f / 60, true, VK_LEFT, PollLeft},
      {f * 10, true, 'D', PollRight},              // past the clamp: kept as measured
      {-f * 3, true, VK_SPACE, PollFire | PollStart},  // a step back: kept as measured
      {0, true, 'Y', PollZap},
      {f / 100, false, VK_LEFT, 0},               // not focused: nothing
      {f / 100, true, VK_RETURN, PollStart},
      {f / 100, true, VK_ESCAPE, PollEscape},     // the last frame, Esc closing
  };
  for (const FrameCase& c : frames) {
    platform_testing::ClearKeys();
    if (c.vk != 0) platform_testing::SetKeyDown(c.vk, true);
    platform_testing::SetFocusWindow(c.focused ? Handle() : 0);
    FrameAfter(c.ticks);
  }
  const TReplay r = Finish();
  EXPECT_EQ(r.Seed, 4242u);
  ASSERT_EQ(r.Frames.size(), std::size(frames));
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.Frames[i].Step, static_cast<double>(frames[i].ticks) / static_cast<double>(f));
    EXPECT_EQ(r.Frames[i].Keys, frames[i].keys);
  }
}

TEST_F(Recording, TheVerifierPlaysExactlyTheRecordedGame) {
  Record(777);
  std::mt19937 rng(5);
  platform_testing::SetKeyDown(VK_RETURN, true);
  FrameAfter(FFreq / 60);
  platform_testing::SetKeyDown(VK_RETURN, false);
  // Random keys and steps, some past the clamp and some back.
  const int frames = 800;
  for (int i = 0; i < frames; ++i) {
    const unsigned r = rng();
    platform_testing::SetKeyDown(VK_LEFT, (r & 1) != 0);
    platform_testing::SetKeyDown(VK_RIGHT, (r & 2) != 0);
    platform_testing::SetKeyDown(VK_SPACE, (r & 4) != 0);
    platform_testing::SetKeyDown(VK_SHIFT, (r & 0x1F0) == 0);
    const std::int64_t ticks = (r >> 12) % 50 == 0   ? FFreq / 5
                               : (r >> 12) % 50 == 1 ? -FFreq / 100
                                                     : FFreq / 240 + (r >> 20) % (FFreq / 30);
    FrameAfter(ticks);
  }
  ASSERT_GT(FScore, 0) << "the recorded game must have done something";
  const TReplay replay = Finish();
  ASSERT_EQ(replay.Frames.size(), frames + 1u);

  VerifyForm verifier;
  const TVerifyResult got = verifier.Verify(replay);
  EXPECT_EQ(got.Frames, frames + 1u);
  EXPECT_EQ(got.Score, FScore);
  EXPECT_EQ(got.Level, FLevel);
  EXPECT_EQ(got.Lives, FLives);
  EXPECT_EQ(got.Video, video_.Value());
  // And again, from a window of its own: the same line.
  VerifyForm again;
  EXPECT_EQ(VerifyLine(again.Verify(replay)), VerifyLine(got));
}

// What a page saves when a game is lost: the frames up to that one, which verify to the
// lost game, while the recording goes on into the next.
TEST_F(Recording, TheRecordingAtAGameOverVerifiesToTheLostGame) {
  TReplayStorage storage(20000);
  auto writer = std::make_unique<TReplayWriter>();
  writer->Open(storage, 31);
  StartRecording(std::move(writer));
  std::vector<std::vector<std::uint8_t>> offered;
  OnGameOver = [&](TObject*) { offered.emplace_back(storage.Bytes().begin(), storage.Bytes().end()); };
  platform_testing::SetKeyDown(VK_RETURN, true);
  FrameAfter(FFreq / 60);
  platform_testing::SetKeyDown(VK_RETURN, false);
  ASSERT_FALSE(FGameOver);
  // Nobody steers: the enemies take every ship.
  int frames = 1;
  while (!FGameOver && frames < 15000) FrameAfter(FFreq / 60), ++frames;
  ASSERT_TRUE(FGameOver);
  ASSERT_EQ(offered.size(), 1u);
  const std::int32_t score = FScore;
  for (int i = 0; i < 120; ++i) FrameAfter(FFreq / 60);  // the game-over screen: no more
  EXPECT_EQ(offered.size(), 1u);

  TReplay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(offered[0], replay, error)) << error;
  EXPECT_EQ(replay.Frames.size(), static_cast<std::size_t>(frames));
  VerifyForm verifier;
  const TVerifyResult got = verifier.Verify(replay);
  EXPECT_EQ(got.Frames, static_cast<std::uint64_t>(frames));
  EXPECT_EQ(got.Lives, 0);
  EXPECT_EQ(got.Score, score);
}

// In the window, each recorded frame waits for its time, and of the live keys only Esc
// counts.
TEST_F(Recording, AReplayKeepsTheRecordedPaceAndHearsOnlyEsc) {
  auto replay = std::make_unique<TReplay>();
  replay->Seed = 8;
  replay->Frames = {{0.1, PollStart}, {0.1, PollRight}, {-0.5, 0}, {30.0, 0}, {0.1, 0}};
  StartReplay(std::move(replay));
  const std::int64_t start = FLastTick;
  platform_testing::SetKeyDown(VK_LEFT, true);  // live, and ignored
  struct Step {
    double at;           // seconds after the replay began
    std::size_t played;  // frames played by then
  };
  // The step back takes no time; the stall of 30 s shows as one second.
  const Step steps[] = {{0.05, 0}, {0.1, 1}, {0.15, 1}, {0.2, 3}, {1.1, 3}, {1.2, 4}, {1.3, 5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    platform_testing::FreezeCounter(true, start + static_cast<std::int64_t>(s.at * FFreq) + 1);
    bool done = true;
    AppIdle(nullptr, done);
    if (FReplayNext < s.played) AppIdle(nullptr, done);  // two frames due at once
    EXPECT_EQ(FReplayNext, s.played);
    EXPECT_FALSE(FKeyLeft);
  }
  EXPECT_FALSE(FAttractMode) << "the recorded Enter started a game";
  EXPECT_DOUBLE_EQ(FGameTime, 4 * MaxFrameStep) << "each step clamped as played";
}

// A display slower than the recording shows the latest of the frames due at each refresh
// and steps the game through all of them, so the game's clock keeps to the recorded one;
// a faster display waits for each frame. Either way the replay lasts what the game did.
TEST_F(Recording, AReplayKeepsItsPaceOnADisplayOfAnotherRate) {
  struct Case {
    int recordedHz, displayHz;
  };
  const Case cases[] = {{144, 60}, {240, 60}, {30, 144}, {60, 60}};
  constexpr double Seconds = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.recordedHz) + " Hz recording on a " +
                 std::to_string(c.displayHz) + " Hz display");
    const double step = 1.0 / c.recordedHz, period = 1.0 / c.displayHz;
    auto replay = std::make_unique<TReplay>();
    replay->Frames.assign(static_cast<std::size_t>(Seconds * c.recordedHz), {step, 0});
    const double recorded = static_cast<double>(replay->Frames.size()) * step;
    const std::size_t count = replay->Frames.size();
    StartReplay(std::move(replay));
    const std::int64_t start = FLastTick;
    const double clockAtStart = FGameTime;
    int refreshes = 0;
    while (FReplayNext < count && refreshes < 10 * Seconds * c.displayHz) {
      ++refreshes;
      const double at = refreshes * period;
      platform_testing::FreezeCounter(true, start + static_cast<std::int64_t>(at * FFreq) + 1);
      bool done = true;
      AppIdle(nullptr, done);
      const double played = FGameTime - clockAtStart;
      ASSERT_LE(played, at + 1e-9) << "ahead of the recording at refresh " << refreshes;
      ASSERT_GT(played, at - step - 1e-9) << "behind the recording at refresh " << refreshes;
    }
    EXPECT_EQ(FReplayNext, count);
    EXPECT_NEAR(refreshes * period, recorded, period) << "the replay's length";
    FReplay.reset();
  }
}

TEST(Verify, EscInARecordingEndsItThere) {
  TReplay r;
  r.Seed = 3;
  r.Frames = {{0.01, PollStart}, {0.01, PollFire}, {0.01, PollEscape}, {0.01, PollFire}};
  VerifyForm form;
  const TVerifyResult got = form.Verify(r);
  EXPECT_EQ(got.Frames, 3u);
  EXPECT_EQ(got.Lives, 3) << "the game was started";
}

// The sound: buffer n is made when the clock reaches n * 512 / 22050 s, before that
// frame's step, so a frame's cue sounds from the next buffer on.
TEST(Verify, ABufferIsMadeWhenTheClockReachesItsStart) {
  const double buffer = AudioBufferSamples / static_cast<double>(AudioSampleRate);
  auto run = [](std::vector<TReplayFrame> frames) {
    TReplay r;
    r.Seed = 1;
    r.Frames = std::move(frames);
    VerifyForm form;
    return form.Verify(r).Audio;
  };
  // Silence only: buffers come as the clock goes, whatever the steps that take it there.
  const auto silentA = run({{0.0, 0}, {buffer * 0.5, 0}, {buffer * 0.5, 0}, {buffer, 0}});
  const auto silentB = run({{0.0, 0}, {buffer, 0}, {buffer, 0}});
  EXPECT_EQ(silentA, silentB);
  const auto fewer = run({{0.0, 0}, {buffer, 0}});
  EXPECT_NE(silentA, fewer) << "one buffer fewer";
  // A game started and a shot fired at the first frame: the cue is in buffer 1, after
  // buffer 0 was made of silence; a step that reaches buffer 1's start in the same frame
  // makes buffer 1 silent as well, so the two streams differ.
  const auto shotSoon = run({{0.0, PollStart | PollFire}, {0.0, 0}, {buffer, 0}, {buffer, 0}});
  const auto shotLate = run({{buffer, PollStart | PollFire}, {0.0, 0}, {buffer, 0}});
  EXPECT_NE(shotSoon, silentA);
  EXPECT_NE(shotLate, silentA);
  EXPECT_NE(shotSoon, shotLate);
}

// The frame hash's value, pinned: every system sums the same words, whichever of its
// paths a machine takes (plain, two or four lanes at a time, stripes taken in pairs with
// an odd one left over), so a block of each shape must hash to the same number everywhere.
TEST(StreamHash, EachShapeOfBlockHashesToItsPinnedValue) {
  struct Case {
    std::size_t stripes, tail;  // 64-byte stripes, then bytes left over
    unsigned lit;               // bit i set: stripe i % 32 holds bytes, else zeros
    std::uint64_t value;
  };
  const Case cases[] = {
      {0, 0, 0, 0x24dac2247c2b36e0ull},
      {0, 5, 0, 0xc9183f62474bf29eull},
      {1, 0, 0b1, 0x7ffdbe144d4e22eeull},
      {2, 0, 0b10, 0x796a1bb490e7759aull},
      {3, 0, 0b100, 0xf0c29f9ac1a4b024ull},
      {3, 7, 0b101, 0x49b747cfe7306fa4ull},
      {4, 0, 0b0110, 0x6ddbf29103d339e7ull},
      {5, 63, 0b10001, 0xb8b8eec8ff8dc1c9ull},
      {7, 0, 0xFFFFFFFFu, 0xaef74dfdde6e1735ull},
      {6, 0, 0, 0x01643530d01b21b2ull},
      {49152, 0, 0x80402011u, 0x31a8f985d7401008ull},  // a frame's size
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> block(64 * c.stripes + c.tail, 0);
    for (std::size_t i = 0; i < block.size(); ++i) {
      const std::size_t stripe = i / 64;
      if (stripe < c.stripes && ((c.lit >> (stripe % 32)) & 1) == 0) continue;
      block[i] = static_cast<unsigned char>((i * 131 + 7) | 1);
    }
    TStreamHash hash;
    hash.AddBlock(block.data(), block.size());
    EXPECT_EQ(hash.Value(), c.value) << c.stripes << " stripes, " << c.tail << " bytes over, lit "
                                     << std::hex << c.lit << ": 0x" << hash.Value();
  }
}

// Recordings of any steps and keys, valid as files: the verifier plays them through,
// every step clamped as the frame loop does, whatever its value.
TEST(Verify, AnyStepsAndKeysPlayThrough) {
  std::mt19937 rng(11);
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), -1e308, 1e308, -0.0,
                        std::numeric_limits<double>::denorm_min(), 0.05, 0.0500000001};
  for (int round = 0; round < 6; ++round) {
    TReplay r;
    r.Seed = rng();
    for (int i = 0; i < 300; ++i) {
      const unsigned x = rng();
      const double step = x % 3 == 0 ? odd[x % std::size(odd)] : (x % 1000) * 1e-4;
      r.Frames.push_back({step, static_cast<std::uint8_t>((x >> 10) & (PollKeysKnown & ~PollEscape))});
    }
    VerifyForm form;
    const TVerifyResult got = form.Verify(r);
    EXPECT_EQ(got.Frames, 300u);
    EXPECT_GE(got.Level, 1);
  }
}

}  // namespace
