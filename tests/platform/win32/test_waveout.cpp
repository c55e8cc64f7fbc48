// The wave-out service against wine's real winmm (its ALSA output, set up by the test
// stage). What winmm itself decides is taken as it comes; what the backend adds is
// checked: the order of hand-backs, resets that return everything before they return,
// and closes after which nothing calls back.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waveout.h"

namespace {
using namespace std::chrono_literals;

// One channel of 16 bits makes a block of 2 bytes, and 22050 blocks a second make 44100 bytes. The
// tests take their timing from this: 22050 samples last one second, 300 samples about 14 ms.
WAVEFORMATEX Mono16() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 22050;
  f.nAvgBytesPerSec = 44100;
  f.nBlockAlign = 2;
  f.wBitsPerSample = 16;
  return f;
}

// What the callback saw, shared with the delivery thread.
struct Recorder {
  // Lock guards Messages, Done and DoneThreads, which the callback fills while the test thread
  // reads them.
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::uint32_t> Messages;
  std::vector<WAVEHDR*> Done;
  std::vector<std::thread::id> DoneThreads;
  std::mutex Gate;  // the test of Requeue and the write are one step
  bool Requeue = false;
  // How long the callback lingers in a done message before recording it. It is atomic because the
  // test thread sets it and the callback reads it without a lock.
  std::atomic<int> InsideMs{0};
  // True from the start of a done message until the callback's last step, so a test can act while
  // a callback is known to be running.
  std::atomic<bool> Inside{false};

  // The instance value is the Recorder's address as given to waveOutOpen, so the recorder has to
  // outlive the open device. For a done message p1 is the returned header. Each return is recorded
  // before any rewrite, so a header that circulates appears in Done once per round.
  static void Proc(HWAVEOUT hwo, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1,
                   std::uintptr_t) {
    auto& r = *reinterpret_cast<Recorder*>(instance);
    if (msg == MM_WOM_DONE) {
      r.Inside = true;
      if (const int ms = r.InsideMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    {
      std::lock_guard<std::mutex> lock(r.Lock);
      r.Messages.push_back(msg);
      if (msg == MM_WOM_DONE) {
        r.Done.push_back(reinterpret_cast<WAVEHDR*>(p1));
        r.DoneThreads.push_back(std::this_thread::get_id());
      }
    }
    // Lock has been released by now, so a woken WaitDone can take it at once.
    r.Changed.notify_all();
    if (msg == MM_WOM_DONE) {
      // Gate stays held across the check and the write. Once Stop has cleared Requeue under the
      // same mutex, no callback can still be about to queue a buffer behind the reset.
      std::lock_guard<std::mutex> gate(r.Gate);
      if (r.Requeue) waveOutWrite(hwo, reinterpret_cast<WAVEHDR*>(p1), sizeof(WAVEHDR));
      r.Inside = false;
    }
  }
  std::size_t DoneCount() {
    std::lock_guard<std::mutex> lock(Lock);
    return Done.size();
  }
  // Counts all returns since the recorder was made, not since the call, so it succeeds at once if
  // n were already reached. It gives false when the limit runs out.
  bool WaitDone(std::size_t n, std::chrono::milliseconds limit = 10000ms) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [&] { return Done.size() >= n; });
  }
};

// N silent buffers with their headers. The length is in bytes, two per sample, and each header
// points into Data of the same object, so a copy's headers would still point at the original's
// samples.
template <int N, int Samples>
struct Buffers {
  std::array<std::array<std::int16_t, Samples>, N> Data{};
  std::array<WAVEHDR, N> Headers{};
  Buffers() {
    for (int i = 0; i < N; ++i) {
      Headers[i].lpData = reinterpret_cast<char*>(Data[i].data());
      Headers[i].dwBufferLength = Samples * 2;
    }
  }
};

class Winmm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device left open by an earlier test would upset the counts checked here and in TearDown.
    ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
    const WAVEFORMATEX f = Mono16();
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                          reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << "wine finds no ALSA output: the test stage sets one up";
  }
  void TearDown() override {
    // A zero handle means that the open failed or the test closed the device itself. Otherwise the
    // queue is emptied first, since a close with buffers queued is refused.
    if (hwo != 0) {
      Stop();
      EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  }
  // Gate is released before the reset, because the reset's own hand-backs run the callback, which
  // needs Gate to finish. Holding it here would leave the two waiting for each other.
  void Stop() {
    {
      std::lock_guard<std::mutex> gate(rec.Gate);
      rec.Requeue = false;
    }
    waveOutReset(hwo);
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  template <class B>
  void PrepareAll(B& b) {
    for (WAVEHDR& h : b.Headers) ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  }
  template <class B>
  void UnprepareAll(B& b) {
    for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  }

  Recorder rec;
  HWAVEOUT hwo = 0;
};
}  // namespace

TEST_F(Winmm, BuffersComeBackInQueueOrderOffTheCallersThread) {
  Buffers<6, 300> b;
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), 0u);
  // The result is kept and checked after Stop. A failed ASSERT here would return and destroy b
  // while the device could still hold its headers.
  const bool all = rec.WaitDone(6);
  Stop();
  ASSERT_TRUE(all);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(rec.Done[i], &b.Headers[i]) << i;
      EXPECT_NE(rec.DoneThreads[i], std::this_thread::get_id()) << i;
      // Back from the queue a header is done and no longer queued, but stays prepared until it is
      // unprepared.
      EXPECT_EQ(b.Headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(rec.Messages.front(), MM_WOM_OPEN);
  }
  UnprepareAll(b);
}

// The game's way: every returned buffer is written again from its callback.
TEST_F(Winmm, CallbackMayRequeueItsBuffer) {
  Buffers<2, 512> b;
  PrepareAll(b);
  {
    std::lock_guard<std::mutex> gate(rec.Gate);
    rec.Requeue = true;
  }
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  // Ten returns from two buffers need rewriting: without it the count would stop at 2. At 512
  // samples each, that is about 0.23 s of sound.
  const bool circulated = rec.WaitDone(10);
  Stop();
  ASSERT_TRUE(circulated);
  // With Requeue cleared first, the reset's hand-backs put nothing back in the queue.
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  std::lock_guard<std::mutex> lock(rec.Lock);
  // Only the first ten are compared, as the reset adds further returns. Two buffers in turn give
  // header 0 for even positions and 1 for odd ones.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(rec.Done[i], &b.Headers[i % 2]) << i;
}

TEST_F(Winmm, ResetHandsEveryQueuedBufferBackBeforeItReturns) {
  Buffers<4, 22050> b;  // a second each: none finishes before the reset
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 4);
  // The refused close leaves the device open, and the reset below still uses the same handle.
  EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING) << "no close with buffers queued";
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &b.Headers[3], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(hwo), 0u);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  {
    // There is no WaitDone before this: waiting would hide a reset that returned before its
    // hand-backs were over.
    std::lock_guard<std::mutex> lock(rec.Lock);
    ASSERT_EQ(rec.Done.size(), 4u) << "all four were handed back before the reset returned";
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rec.Done[i], &b.Headers[i]);
      EXPECT_FALSE(b.Headers[i].dwFlags & WHDR_INQUEUE);
    }
  }
  UnprepareAll(b);
}

TEST_F(Winmm, CloseWaitsForARunningCallbackAndNoneFollows) {
  Buffers<1, 64> b;
  PrepareAll(b);
  // Set before the write, so the callback already finds it. The 64 samples play in about 3 ms,
  // then the callback stays inside for 60 ms, long enough for the unprepare and the close to be
  // called meanwhile.
  rec.InsideMs = 60;
  waveOutWrite(hwo, &b.Headers[0], sizeof(WAVEHDR));
  while (!rec.Inside) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &b.Headers[0], sizeof(WAVEHDR)), 0u)
      << "a header in its callback is done";
  ASSERT_EQ(waveOutClose(hwo), 0u);
  EXPECT_FALSE(rec.Inside) << "close returned while the callback was still running";
  const HWAVEOUT closed = hwo;
  // Tells TearDown that there is nothing left to close.
  hwo = 0;
  const std::size_t seen = rec.DoneCount();
  // Gives a late callback time to show itself as a higher count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rec.DoneCount(), seen);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    EXPECT_EQ(rec.Messages.back(), MM_WOM_CLOSE);
  }
  EXPECT_EQ(waveOutWrite(closed, &b.Headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(closed), MMSYSERR_INVALHANDLE);
}

// Each refusal leaves the fixture's device open and usable for the next one.
TEST_F(Winmm, RefusesWhatItCannotDo) {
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
  // Only the tag differs from the format SetUp opens with, so the refusal can come from nothing
  // else.
  adpcm.wFormatTag = 2;
  const Case cases[] = {
      {"not PCM", adpcm, WAVE_MAPPER, CALLBACK_FUNCTION, Recorder::Proc, WAVERR_BADFORMAT},
      {"device 7", Mono16(), 7, CALLBACK_FUNCTION, Recorder::Proc, MMSYSERR_BADDEVICEID},
      {"no callback", Mono16(), WAVE_MAPPER, CALLBACK_FUNCTION, nullptr, MMSYSERR_INVALPARAM},
      {"no callback kind", Mono16(), WAVE_MAPPER, 0, Recorder::Proc, MMSYSERR_INVALPARAM},
  };
  for (const Case& c : cases) {
    // Starts as a nonzero value, so the check for 0 below shows that a failed open clears the
    // handle.
    HWAVEOUT other = 12345;
    EXPECT_EQ(waveOutOpen(&other, c.device, &c.format, c.proc, reinterpret_cast<std::uintptr_t>(&rec),
                          c.flags),
              c.result)
        << c.what;
    EXPECT_EQ(other, 0u) << c.what;
  }
  // Just the fixture's own device: none of the failed opens left one behind.
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 1);
}
