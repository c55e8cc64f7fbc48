// The web backend's wave-out queue against a fake worklet: what reaches the worklet, in
// which order, what comes back through the callback, and what a reset or a close leaves.
// The real worklet is exercised by the browser tests; this pins the queue itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/waveout.h"
#include "platform/web/web_driver.h"
#include "tests/support/fixture.h"

namespace {

// Plays nothing: it keeps what it was sent, and the test says when a buffer has played.
class FakeWorklet : public webplat::AudioTransport {
 public:
  struct Post {
    std::vector<std::int16_t> Samples;
    std::uint32_t Generation;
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
    Posts.push_back({std::move(s), generation});
  }
  void Reset(drv::AudioDevice) override { ++Resets; }
  void Close(drv::AudioDevice) override { ++Closes; }

  // The worklet's report that the oldest buffer of a generation has played.
  void Played(std::uint32_t generation) { webplat::BufferReported(Device, generation); }
};

// Puts the fake in the page's place for the life of a test.
struct WithFakeWorklet {
  FakeWorklet Worklet;
  webplat::AudioTransport* Before;
  WithFakeWorklet() : Before(webplat::SetAudioTransport(&Worklet)) {}
  ~WithFakeWorklet() { webplat::SetAudioTransport(Before); }
};

struct Notice {
  std::uint32_t Msg;
  WAVEHDR* Header;
  std::uint32_t Flags;  // the header's flags when it came back
};

// The callback's record, and an optional requeue from inside it.
struct Listener {
  std::vector<Notice> Notices;
  bool RequeueOnDone = false;
};

void Record(HWAVEOUT hwo, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t) {
  auto* l = reinterpret_cast<Listener*>(instance);
  auto* h = reinterpret_cast<WAVEHDR*>(p1);
  l->Notices.push_back({msg, h, h ? h->dwFlags : 0});
  if (msg == MM_WOM_DONE && l->RequeueOnDone) {
    h->lpData[0] = static_cast<char>(h->lpData[0] + 100);
    waveOutWrite(hwo, h, sizeof(WAVEHDR));
  }
}

const WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

class WebWaveOut : public ::testing::Test, public WithFakeWorklet {
 protected:
  Listener listener;
  HWAVEOUT hwo = 0;
  std::int16_t data[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  WAVEHDR headers[3] = {};

  void SetUp() override {
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &Mono16, Record,
                          reinterpret_cast<std::uintptr_t>(&listener), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    for (int i = 0; i < 3; ++i) {
      headers[i].lpData = reinterpret_cast<char*>(data[i]);
      headers[i].dwBufferLength = sizeof data[i];
      ASSERT_EQ(waveOutPrepareHeader(hwo, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    listener.Notices.clear();  // the open notice
  }
  void TearDown() override {
    listener.RequeueOnDone = false;
    if (platform_testing::QueuedWaveOutBuffers(hwo) >= 0) {
      waveOutReset(hwo);
      waveOutClose(hwo);
    }
  }
  void WriteAll() {
    for (WAVEHDR& h : headers) ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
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
  ASSERT_EQ(listener.Notices.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(listener.Notices[i].Msg, MM_WOM_DONE);
    EXPECT_EQ(listener.Notices[i].Header, &headers[i]) << "in the order written";
    EXPECT_TRUE(listener.Notices[i].Flags & WHDR_DONE) << i;
    EXPECT_FALSE(listener.Notices[i].Flags & WHDR_INQUEUE) << "handed back still queued: " << i;
  }
  // Each requeue was sent as rewritten in the callback, after the buffers ahead of it.
  ASSERT_EQ(Worklet.Posts.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Worklet.Posts[3 + i].Samples[0], data[i][0]) << i;
  EXPECT_EQ(Worklet.Posts[3].Samples[0], 101);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
}

TEST_F(WebWaveOut, ResetHandsEverythingBackAtOnceAndOlderReportsNoLongerCount) {
  WriteAll();
  Worklet.Played(Worklet.Posts[0].Generation);  // one played before the reset
  listener.Notices.clear();
  const std::uint32_t before = Worklet.Posts[0].Generation;

  ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(Worklet.Resets, 1);
  ASSERT_EQ(listener.Notices.size(), 2u) << "handed back before the reset returns";
  EXPECT_EQ(listener.Notices[0].Header, &headers[1]);
  EXPECT_EQ(listener.Notices[1].Header, &headers[2]);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);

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
  ASSERT_EQ(waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  WAVEHDR unprepared = headers[1];
  unprepared.dwFlags = 0;
  struct Case {
    const char* what;
    MMRESULT got, want;
  } cases[] = {
      {"write of a queued header", waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING},
      {"write of an unprepared header", waveOutWrite(hwo, &unprepared, sizeof(WAVEHDR)), WAVERR_UNPREPARED},
      {"write of a short header", waveOutWrite(hwo, &headers[1], sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM},
      {"unprepare of a queued header", waveOutUnprepareHeader(hwo, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING},
      {"close with a buffer queued", waveOutClose(hwo), WAVERR_STILLPLAYING},
      {"write to a handle never opened", waveOutWrite(hwo + 1000, &headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(Worklet.Posts.size(), 1u) << "a refused write reached the worklet";

  ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  listener.Notices.clear();
  ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(Worklet.Closes, 1);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Msg, MM_WOM_CLOSE);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  Worklet.Played(Worklet.Posts[0].Generation);
  EXPECT_EQ(listener.Notices.size(), 1u) << "a report after close reached the callback";
  EXPECT_EQ(waveOutWrite(hwo, &headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST(WebWaveOutOpen, NoAudioMeansNoDeviceAndNoCallbackEver) {
  WithFakeWorklet fake;
  fake.Worklet.Refuse = true;
  Listener listener;
  HWAVEOUT hwo = 77;
  EXPECT_NE(waveOutOpen(&hwo, WAVE_MAPPER, &Mono16, Record, reinterpret_cast<std::uintptr_t>(&listener),
                        CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  EXPECT_EQ(hwo, 0u);
  EXPECT_TRUE(listener.Notices.empty());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

// Without a page there is no worklet: the game opens no device and plays silently.
TEST(WebWaveOutOpen, UnderNodeThereIsNoAudio) {
  webplat::AudioTransport* before = webplat::SetAudioTransport(nullptr);
  Listener listener;
  HWAVEOUT hwo = 77;
  EXPECT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &Mono16, Record, reinterpret_cast<std::uintptr_t>(&listener),
                        CALLBACK_FUNCTION),
            MMSYSERR_NODRIVER);
  EXPECT_EQ(hwo, 0u);
  EXPECT_TRUE(listener.Notices.empty());
  webplat::SetAudioTransport(before);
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
