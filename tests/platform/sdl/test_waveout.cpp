// The wave-out service on SDL's real dummy and disk audio drivers.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/waveout.h"
#include "tests/platform/sdl/blocked_sink.h"

namespace {
using namespace std::chrono_literals;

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

// What the callback saw, shared with the device thread.
struct Recorder {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::uint32_t> Messages;
  std::vector<WAVEHDR*> Done;
  std::vector<std::thread::id> DoneThreads;
  std::mutex Gate;                   // the test of Requeue and the write are one step
  bool Requeue = false;              // write every returned buffer again at once
  std::atomic<int> Requeued{0};
  std::atomic<int> InsideMs{0};      // time each completion spends in the callback
  std::atomic<bool> Inside{false};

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
    r.Changed.notify_all();
    if (msg == MM_WOM_DONE) {
      // Writing from inside the callback is what the game does with every buffer.
      std::lock_guard<std::mutex> gate(r.Gate);
      if (r.Requeue &&
          waveOutWrite(hwo, reinterpret_cast<WAVEHDR*>(p1), sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        ++r.Requeued;
    }
    if (msg == MM_WOM_DONE) r.Inside = false;
  }

  std::size_t DoneCount() {
    std::lock_guard<std::mutex> lock(Lock);
    return Done.size();
  }
  bool WaitDone(std::size_t n, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [&] { return Done.size() >= n; });
  }
};

// Sample storage and headers for a few buffers.
template <int N, int Samples>
struct Buffers {
  std::array<std::array<std::int16_t, Samples>, N> Data{};
  std::array<WAVEHDR, N> Headers{};
  Buffers() {
    for (int i = 0; i < N; ++i) {
      Headers[i] = WAVEHDR{};
      Headers[i].lpData = reinterpret_cast<char*>(Data[i].data());
      Headers[i].dwBufferLength = Samples * 2;
    }
  }
};

class WaveOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0) << "a device was left open";
    const WAVEFORMATEX f = Mono16();
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                          reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_NE(hwo, 0u);
  }
  void TearDown() override {
    if (hwo != 0) {
      Stop();
      EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  }
  // Ends the circulation and takes every buffer back; a test calls it before its buffers
  // go out of scope.
  void Stop() {
    {
      std::lock_guard<std::mutex> gate(rec.Gate);
      rec.Requeue = false;
    }
    waveOutReset(hwo);
  }
  template <class B>
  void PrepareAll(B& b) {
    for (WAVEHDR& h : b.Headers) ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  }

  Recorder rec;
  HWAVEOUT hwo = 0;
};

// Sets an environment variable for the life of a scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};
}  // namespace

TEST_F(WaveOut, BuffersComeBackInQueueOrderOnTheDeviceThread) {
  Buffers<6, 300> b;  // not a multiple of the device's pull, so buffers straddle pulls
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), 0u);
  const bool all = rec.WaitDone(6);
  Stop();
  ASSERT_TRUE(all);
  std::lock_guard<std::mutex> lock(rec.Lock);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rec.Done[i], &b.Headers[i]) << i;
    EXPECT_NE(rec.DoneThreads[i], std::this_thread::get_id()) << i;
    EXPECT_EQ(b.Headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
              WHDR_DONE | WHDR_PREPARED);
  }
  EXPECT_EQ(rec.Messages.front(), MM_WOM_OPEN) << "sent while opening";
}

TEST_F(WaveOut, ManyTinyBuffersAllComeBack) {
  // More buffers finish within one pull of the device than it hands back at once.
  Buffers<40, 2> b;
  PrepareAll(b);
  b.Headers[7].dwBufferLength = 0;  // an empty one is done as soon as it is reached
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  const bool all = rec.WaitDone(40);
  Stop();
  ASSERT_TRUE(all);
  std::lock_guard<std::mutex> lock(rec.Lock);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(rec.Done[i], &b.Headers[i]) << i;
}

TEST_F(WaveOut, CallbackMayRequeueItsBuffer) {
  Buffers<2, 512> b;
  PrepareAll(b);
  {
    std::lock_guard<std::mutex> gate(rec.Gate);
    rec.Requeue = true;
  }
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  const bool circulated = rec.WaitDone(8);
  Stop();
  ASSERT_TRUE(circulated) << "the buffers keep circulating";
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  EXPECT_GE(rec.Requeued.load(), 6);
  std::lock_guard<std::mutex> lock(rec.Lock);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(rec.Done[i], &b.Headers[i % 2]) << i;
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
    ASSERT_EQ(rec.Done.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rec.Done[i], &b.Headers[i]);
      EXPECT_EQ(rec.DoneThreads[i], std::this_thread::get_id()) << "handed back by the reset itself";
      EXPECT_FALSE(b.Headers[i].dwFlags & WHDR_INQUEUE);
    }
  }
  // The device goes on after a reset: a new buffer plays and comes back.
  b.Headers[0].dwBufferLength = 512;
  waveOutWrite(hwo, &b.Headers[0], sizeof(WAVEHDR));
  EXPECT_TRUE(rec.WaitDone(5));
  Stop();
  for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
}

TEST_F(WaveOut, CloseWaitsForARunningCallbackAndNoneFollows) {
  Buffers<1, 64> b;
  PrepareAll(b);
  rec.InsideMs = 60;
  waveOutWrite(hwo, &b.Headers[0], sizeof(WAVEHDR));
  while (!rec.Inside) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(waveOutClose(hwo), 0u);
  EXPECT_FALSE(rec.Inside) << "close returned while the callback was still running";
  const HWAVEOUT closed = hwo;
  hwo = 0;
  const std::size_t seen = rec.DoneCount();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rec.DoneCount(), seen);
  std::lock_guard<std::mutex> lock(rec.Lock);
  EXPECT_EQ(rec.Messages.back(), MM_WOM_CLOSE);
  EXPECT_EQ(waveOutWrite(closed, &b.Headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(closed), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, RefusesWhatItCannotDo) {
  Buffers<1, 22050> b;  // a second long, so it is still queued when written again
  WAVEHDR& h = b.Headers[0];
  EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(hwo, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(hwo + 8, &h, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), 0u);
  EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), WAVERR_STILLPLAYING) << "already queued";
  Stop();
  EXPECT_EQ(rec.DoneCount(), 1u);

  struct Case {
    const char* what;
    WAVEFORMATEX format;
    std::uint32_t device, flags;
    TWaveOutProc proc;
    MMRESULT result;
  };
  WAVEFORMATEX adpcm = Mono16();
  adpcm.wFormatTag = 2;
  WAVEFORMATEX bits24 = Mono16();
  bits24.wBitsPerSample = 24;
  bits24.nBlockAlign = 3;
  WAVEFORMATEX badAlign = Mono16();
  badAlign.nBlockAlign = 4;
  const Case cases[] = {
      {"not PCM", adpcm, WAVE_MAPPER, CALLBACK_FUNCTION, Recorder::Proc, WAVERR_BADFORMAT},
      {"24 bits", bits24, WAVE_MAPPER, CALLBACK_FUNCTION, Recorder::Proc, WAVERR_BADFORMAT},
      {"block align", badAlign, WAVE_MAPPER, CALLBACK_FUNCTION, Recorder::Proc, WAVERR_BADFORMAT},
      {"device 7", Mono16(), 7, CALLBACK_FUNCTION, Recorder::Proc, MMSYSERR_BADDEVICEID},
      {"no callback", Mono16(), WAVE_MAPPER, CALLBACK_FUNCTION, nullptr, MMSYSERR_INVALPARAM},
      {"no callback kind", Mono16(), WAVE_MAPPER, 0, Recorder::Proc, MMSYSERR_INVALPARAM},
  };
  for (const Case& c : cases) {
    HWAVEOUT other = 12345;
    EXPECT_EQ(waveOutOpen(&other, c.device, &c.format, c.proc,
                          reinterpret_cast<std::uintptr_t>(&rec), c.flags),
              c.result)
        << c.what;
    EXPECT_EQ(other, 0u) << c.what;
  }
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 1);
}

TEST(WaveOutNoDevice, OpenFailsWithoutADriverAndCallsNothing) {
  ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
  Recorder rec;
  HWAVEOUT hwo = 99;
  const WAVEFORMATEX f = Mono16();
  EXPECT_NE(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                        reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  EXPECT_EQ(hwo, 0u);
  EXPECT_TRUE(rec.Messages.empty());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

// The disk driver writes exactly what the device played, so the stream itself can be read.
TEST(WaveOutStream, BuffersPlayBackToBackThenSilence) {
  ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  const std::string path =
      ::testing::TempDir() + "kalvern_waveout_stream_" + std::to_string(getpid()) + ".raw";
  std::remove(path.c_str());
  {
    EnvVar driver("SDL_AUDIODRIVER", "disk");
    EnvVar file("SDL_DISKAUDIOFILE", path.c_str());
    Recorder rec;
    HWAVEOUT hwo = 0;
    const WAVEFORMATEX f = Mono16();
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                          reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
              0u);
    Buffers<3, 700> b;
    for (int i = 0; i < 3; ++i)
      for (int s = 0; s < 700; ++s) b.Data[i][s] = static_cast<std::int16_t>(1000 * (i + 1) + s);
    for (WAVEHDR& h : b.Headers) waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR));
    std::this_thread::sleep_for(30ms);  // some silence first
    for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
    const bool played = rec.WaitDone(3);
    if (played) std::this_thread::sleep_for(60ms);  // and an underrun after
    waveOutReset(hwo);
    ASSERT_TRUE(played);
    ASSERT_EQ(waveOutClose(hwo), 0u);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  std::size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_GT(first, 0u) << "the device plays silence before the first buffer";
  ASSERT_GE(s.size(), first + 2100 + 256) << "the whole stream and a silent tail";
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 700; ++k)
      ASSERT_EQ(s[first + 700 * i + k], 1000 * (i + 1) + k) << "buffer " << i << " sample " << k;
  for (std::size_t k = first + 2100; k < s.size(); ++k) ASSERT_EQ(s[k], 0) << "after the queue ran dry";
  std::remove(path.c_str());
}

// The output stops taking data while buffers circulate, and the device thread is stuck
// in a write. Closing must still return promptly, and nothing may call back afterwards,
// not even once the output is read again and the device thread runs on.
TEST(WaveOutBlocked, CloseReturnsPromptlyAndNothingCallsBackAfter) {
  ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  BlockedSink sink;
  ASSERT_TRUE(sink.Ok());
  sink.Aim();
  Recorder rec;
  rec.Requeue = true;
  HWAVEOUT hwo = 0;
  const WAVEFORMATEX f = Mono16();
  ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                        reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
            0u);
  Buffers<4, 512> b;
  for (WAVEHDR& h : b.Headers) waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR));
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  ASSERT_TRUE(sink.WaitBlocked(5000ms)) << "the output never filled up";
  {
    std::lock_guard<std::mutex> gate(rec.Gate);
    rec.Requeue = false;
  }
  waveOutReset(hwo);
  for (WAVEHDR& h : b.Headers) waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR));

  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    EXPECT_EQ(waveOutClose(hwo), 0u);
    closed = true;
  });
  // Generous: this tells a bounded wait from one that lasts until the output is read.
  for (int i = 0; i < 1000 && !closed; ++i) std::this_thread::sleep_for(5ms);
  const bool prompt = closed;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  if (!prompt) sink.DrainUntil([&] { return closed.load(); }, 10000ms);  // let it go
  closer.join();
  ASSERT_TRUE(prompt) << "close waited on the blocked device for more than 5 s";
  ::testing::Test::RecordProperty("close_ms", static_cast<int>(ms));
  std::printf("close of the blocked device took %lld ms\n", static_cast<long long>(ms));
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  std::vector<std::uint32_t> seen;
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    seen = rec.Messages;
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), MM_WOM_CLOSE);

  // The output is read again: the device thread finishes its write and SDL lets go.
  EXPECT_TRUE(sink.DrainUntil([] { return platform_testing::ReleasingWaveOutDevices() == 0; },
                              10000ms))
      << "the device was never let go of";
  std::lock_guard<std::mutex> lock(rec.Lock);
  EXPECT_EQ(rec.Messages, seen) << "a callback came after the close";
}
