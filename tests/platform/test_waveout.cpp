// The wave-out contract, run against each backend whose device plays on its own (SDL's
// dummy driver, wine's real winmm): the order of hand-backs, buffers written again from
// their callback, resets that return everything before they return, closes after which
// nothing calls back, and what is refused. What a device itself decides beyond that is
// tested in the backend's own file.
#include "tests/platform/waveout_fixture.h"

using waveout_testing::Buffers;
using waveout_testing::Mono16;
using waveout_testing::Recorder;
using waveout_testing::WaveOut;
using namespace std::chrono_literals;

TEST_F(WaveOut, BuffersComeBackInQueueOrderOffTheCallersThread) {
  Buffers<6, 300> b;  // not a multiple of the device's pull, so buffers straddle pulls
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), 0u);
  const bool all = rec.WaitDone(6);
  Stop();
  ASSERT_TRUE(all);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(rec.Done[i], &b.Headers[i]) << i;
      EXPECT_NE(rec.DoneThreads[i], std::this_thread::get_id()) << i;
      EXPECT_EQ(b.Headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(rec.Messages.front(), MM_WOM_OPEN) << "sent while opening";
  }
  UnprepareAll(b);
}

// The game's way: every returned buffer is written again from its callback.
TEST_F(WaveOut, CallbackMayRequeueItsBuffer) {
  Buffers<2, 512> b;
  PrepareAll(b);
  {
    std::lock_guard<std::mutex> gate(rec.Gate);
    rec.Requeue = true;
  }
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  const bool circulated = rec.WaitDone(10);
  Stop();
  ASSERT_TRUE(circulated) << "the buffers keep circulating";
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  EXPECT_GE(rec.Requeued.load(), 6);
  std::lock_guard<std::mutex> lock(rec.Lock);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(rec.Done[i], &b.Headers[i % 2]) << i;
}

TEST_F(WaveOut, ResetHandsEveryQueuedBufferBackBeforeItReturns) {
  Buffers<4, 22050> b;  // a second each: none can finish before the reset
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  ASSERT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 4);
  EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING) << "no close with buffers queued";
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &b.Headers[3], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(hwo), 0u);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    ASSERT_EQ(rec.Done.size(), 4u) << "all four were handed back before the reset returned";
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rec.Done[i], &b.Headers[i]);
      EXPECT_FALSE(b.Headers[i].dwFlags & WHDR_INQUEUE);
    }
  }
  // The device goes on after a reset: a new buffer plays and comes back.
  b.Headers[0].dwBufferLength = 512;
  waveOutWrite(hwo, &b.Headers[0], sizeof(WAVEHDR));
  EXPECT_TRUE(rec.WaitDone(5));
  Stop();
  UnprepareAll(b);
}

TEST_F(WaveOut, CloseWaitsForARunningCallbackAndNoneFollows) {
  Buffers<1, 64> b;
  PrepareAll(b);
  rec.InsideMs = 60;
  waveOutWrite(hwo, &b.Headers[0], sizeof(WAVEHDR));
  while (!rec.Inside) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &b.Headers[0], sizeof(WAVEHDR)), 0u)
      << "a header in its callback is done";
  ASSERT_EQ(waveOutClose(hwo), 0u);
  EXPECT_FALSE(rec.Inside) << "close returned while the callback was still running";
  const HWAVEOUT closed = hwo;
  hwo = 0;
  const std::size_t seen = rec.DoneCount();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rec.DoneCount(), seen);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    EXPECT_EQ(rec.Messages.back(), MM_WOM_CLOSE);
  }
  EXPECT_EQ(waveOutWrite(closed, &b.Headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(closed), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, RefusesWhatItCannotDo) {
  Buffers<1, 512> b;
  WAVEHDR& h = b.Headers[0];
  EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(hwo, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(hwo + 8, &h, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    std::uint32_t device, flags;
    TWaveOutProc proc;
    MMRESULT result;
  };
  WAVEFORMATEX adpcm = Mono16();
  adpcm.wFormatTag = 2;
  const Case cases[] = {
      {"not PCM", adpcm, WAVE_MAPPER, CALLBACK_FUNCTION, Recorder::Proc, WAVERR_BADFORMAT},
      {"device 7", Mono16(), 7, CALLBACK_FUNCTION, Recorder::Proc, MMSYSERR_BADDEVICEID},
      {"no callback", Mono16(), WAVE_MAPPER, CALLBACK_FUNCTION, nullptr, MMSYSERR_INVALPARAM},
      {"no callback kind", Mono16(), WAVE_MAPPER, 0, Recorder::Proc, MMSYSERR_INVALPARAM},
  };
  for (const Case& c : cases) {
    HWAVEOUT other = 12345;
    EXPECT_EQ(waveOutOpen(&other, c.device, &c.format, c.proc, reinterpret_cast<std::uintptr_t>(&rec),
                          c.flags),
              c.result)
        << c.what;
    EXPECT_EQ(other, 0u) << c.what;
  }
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 1);
}

// A driver's audio handle is a number it gave out and has not taken back: one already
// closed, the next one up, a small number and an address find nothing and call nobody,
// where a handle taken as the device's address would be followed into whatever lies there.
TEST(WaveOutOpen, ADriverHandleThatIsNotOpenFindsNothing) {
  struct Source final : drv::AudioSource {
    std::atomic<int> Calls{0};
    std::uint32_t Pull(void*, std::uint32_t) override {
      ++Calls;
      return 0;
    }
    void Played(std::uint32_t) override { ++Calls; }
  } source;
  drv::Driver& driver = drv::Active();
  const drv::AudioDevice closed = driver.OpenAudio(drv::AudioFormat{22050, 1, 16}, &source);
  if (closed == 0) GTEST_SKIP() << "no audio device here";
  driver.CloseAudio(closed);
  const int calls = source.Calls;
  const drv::AudioDevice others[] = {closed, closed + 1, 1, reinterpret_cast<drv::AudioDevice>(&source)};
  for (const drv::AudioDevice h : others) {
    driver.AudioQueued(h);
    driver.ResetAudio(h);
    driver.CloseAudio(h);
  }
  EXPECT_EQ(source.Calls, calls) << "a closed device's source was called";
}
