// The web backend's sound against a fake worklet: what reaches the worklet, in which
// order, what comes back through the callback, and what a reset or a close leaves. The
// real worklet is exercised by the browser tests; this pins the driver over the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/waveout.h"
#include "platform/web/web_driver.h"
#include "tests/platform/waveout_fixture.h"
#include "tests/support/fixture.h"

namespace {

// Plays nothing: it keeps what it was sent, and the test says when a buffer has played.
class FakeWorklet : public webplat::AudioTransport {
 public:
  struct Post {
    std::vector<std::int16_t> Samples;
    std::uint32_t Generation;
    bool Reported = false;
  };
  bool Refuse = false;
  std::vector<Post> Posts;
  int Resets = 0, Closes = 0;
  drv::AudioDevice Device = 0;

  bool Open(drv::AudioDevice device, const drv::AudioFormat&) override {
    Device = device;
    return !Refuse;
  }
  void Post(drv::AudioDevice, const void* data, std::uint32_t bytes, std::uint32_t generation) override {
    std::vector<std::int16_t> s(bytes / 2);
    std::memcpy(s.data(), data, bytes);
    Posts.push_back({std::move(s), generation, false});
  }
  void Reset(drv::AudioDevice) override { ++Resets; }
  void Close(drv::AudioDevice) override { ++Closes; }

  // The worklet's report that the oldest chunk of a generation not yet reported has played.
  void Played(std::uint32_t generation) {
    for (struct Post& p : Posts) {
      if (p.Generation != generation || p.Reported) continue;
      p.Reported = true;
      webplat::BufferReported(Device, generation, static_cast<std::uint32_t>(p.Samples.size() * 2));
      return;
    }
  }
};

// Puts the fake in the page's place for the life of a test.
struct WithFakeWorklet {
  FakeWorklet Worklet;
  webplat::AudioTransport* Before;
  WithFakeWorklet() : Before(webplat::SetAudioTransport(&Worklet)) {}
  ~WithFakeWorklet() { webplat::SetAudioTransport(Before); }
};

class WebWaveOut : public WithFakeWorklet, public waveout_testing::QueueOfThree {
 protected:
  void SetUp() override { Open(); }
};

}  // namespace

TEST_F(WebWaveOut, PlayedBuffersComeBackInOrderAndARequeueGoesBehindTheRest) {
  WriteAll();
  ASSERT_EQ(Worklet.Posts.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Worklet.Posts[i].Samples, std::vector<std::int16_t>(data[i], data[i] + 4)) << i;
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);

  listener.RequeueOnDone = true;
  for (int i = 0; i < 3; ++i) Worklet.Played(Worklet.Posts[i].Generation);
  ExpectAllBackInOrder();
  // Each requeue was sent as rewritten in the callback, after the buffers ahead of it.
  ASSERT_EQ(Worklet.Posts.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Worklet.Posts[3 + i].Samples[0], data[i][0]) << i;
  EXPECT_EQ(Worklet.Posts[3].Samples[0], 101);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
}

TEST_F(WebWaveOut, ResetHandsEverythingBackAtOnceAndOlderReportsNoLongerCount) {
  WriteAll();
  const std::uint32_t before = Worklet.Posts[0].Generation;
  Worklet.Played(before);  // one played before the reset
  ExpectResetHandsBackTheRest();
  EXPECT_EQ(Worklet.Resets, 1);

  // The worklet may still report buffers it played before it saw the reset.
  ASSERT_EQ(waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  listener.Notices.clear();
  Worklet.Played(before);
  EXPECT_TRUE(listener.Notices.empty()) << "a report from before the reset returned a later buffer";
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 1);
  const std::uint32_t after = Worklet.Posts.back().Generation;
  EXPECT_NE(after, before);
  Worklet.Played(after);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Header, &headers[0]);
}

TEST_F(WebWaveOut, WhatIsRefusedAndWhatCloseLeaves) {
  ExpectRefusals();
  EXPECT_EQ(Worklet.Posts.size(), 1u) << "a refused write reached the worklet";
  ExpectCloseEndsEverything([&] { Worklet.Played(Worklet.Posts[0].Generation); });
  EXPECT_EQ(Worklet.Closes, 1);
}

// The worklet refuses, or there is no page and so no worklet (under node the game plays
// silently).
TEST(WebWaveOutOpen, NoDeviceMeansNoHandleAndNoCallbackEver) {
  FakeWorklet refusing;
  refusing.Refuse = true;
  const std::pair<const char*, webplat::AudioTransport*> cases[] = {
      {"the worklet refuses", &refusing},
      {"no page, so no worklet", nullptr},
  };
  for (const auto& [what, transport] : cases) {
    SCOPED_TRACE(what);
    webplat::AudioTransport* before = webplat::SetAudioTransport(transport);
    waveout_testing::ExpectNoDevice();
    webplat::SetAudioTransport(before);
  }
}

namespace {
// The game's own output (four buffers refilled as the worklet plays them) over the fake.
class WebGameAudio : public WithFakeWorklet, public FormFixture {
 protected:
  // A shot and an explosion sounding: every sample differs from its neighbours.
  void Voices() {
    FLaserEnv = 1.0;
    FLaserFreq = 1450;
    FLaserPhase = 0;
    FExplosionEnv = 1.0;
    FNoiseSeed = 0x98765432u;
  }
  std::vector<std::int16_t> Sent() {
    std::vector<std::int16_t> all;
    for (const auto& p : Worklet.Posts) all.insert(all.end(), p.Samples.begin(), p.Samples.end());
    return all;
  }
};
}  // namespace

TEST_F(WebGameAudio, EachPlayedBufferIsRefilledWithTheNextSamplesInStreamOrder) {
  ASSERT_NE(FWaveOut, 0u);
  ASSERT_EQ(Worklet.Posts.size(), 4u) << "four buffers primed";
  for (const auto& p : Worklet.Posts) EXPECT_EQ(p.Samples.size(), 512u);
  // A shot cued now is in the first buffer filled after it: the fifth.
  CuePlayerShot();
  for (int i = 0; i < 6; ++i) Worklet.Played(Worklet.Posts[static_cast<std::size_t>(i)].Generation);
  ASSERT_EQ(Worklet.Posts.size(), 10u) << "every played buffer comes back refilled";
  EXPECT_EQ(Worklet.Posts[4].Samples[0], 6720);
  EXPECT_EQ(Worklet.Posts[4].Samples[1], 6708);
  EXPECT_EQ(Worklet.Posts[4].Samples[2], 6696);
  for (int i = 0; i < 4; ++i)
    for (std::int16_t s : Worklet.Posts[static_cast<std::size_t>(i)].Samples) ASSERT_EQ(s, 0) << "title stream not silent";

  DoneAudio();
  EXPECT_EQ(FWaveOut, 0u);
  EXPECT_EQ(Worklet.Resets, 1);
  EXPECT_EQ(Worklet.Closes, 1);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  const std::size_t posts = Worklet.Posts.size();
  for (int i = 0; i < 4; ++i) Worklet.Played(Worklet.Posts.back().Generation);
  EXPECT_EQ(Worklet.Posts.size(), posts) << "refilled after shutdown";
}

TEST_F(WebGameAudio, TheWorkletGetsTheSynthesisersStreamInOrder) {
  DoneAudio();
  Voices();
  std::vector<std::int16_t> expected(12 * AudioBufferSamples);
  for (int i = 0; i < 12; ++i) FillAudio(expected.data() + i * AudioBufferSamples, AudioBufferSamples);
  Voices();
  Worklet.Posts.clear();
  InitAudio();
  for (int i = 0; i < 8; ++i) Worklet.Played(Worklet.Posts[static_cast<std::size_t>(i)].Generation);
  EXPECT_EQ(Sent(), expected);
}
