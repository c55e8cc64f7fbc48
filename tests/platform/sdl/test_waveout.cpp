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
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/waveout.h"
#include "tests/platform/sdl/blocked_sink.h"
#include "tests/platform/waveout_fixture.h"

namespace {
using namespace std::chrono_literals;
using waveout_testing::Buffers;
using waveout_testing::Mono16;
using waveout_testing::Recorder;
using waveout_testing::WaveOut;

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

// Beyond the contract (tests/platform/test_waveout.cpp): this device hands buffers back
// from a reset on the caller's own thread.
TEST_F(WaveOut, ResetHandsBuffersBackOnTheCallersOwnThread) {
  Buffers<4, 22050> b;  // a second each: none can finish before the reset
  PrepareAll(b);
  for (WAVEHDR& h : b.Headers) waveOutWrite(hwo, &h, sizeof(WAVEHDR));
  ASSERT_EQ(waveOutReset(hwo), 0u);
  std::lock_guard<std::mutex> lock(rec.Lock);
  ASSERT_EQ(rec.Done.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(rec.DoneThreads[i], std::this_thread::get_id()) << "handed back by the reset itself";
}

// What this device decides itself: a buffer already queued, and formats it cannot play.
TEST_F(WaveOut, RefusesAQueuedBufferAndFormatsItCannotPlay) {
  Buffers<1, 22050> b;  // a second long, so it is still queued when written again
  WAVEHDR& h = b.Headers[0];
  ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), 0u);
  EXPECT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), WAVERR_STILLPLAYING) << "already queued";
  Stop();
  EXPECT_EQ(rec.DoneCount(), 1u);

  WAVEFORMATEX bits24 = Mono16();
  bits24.wBitsPerSample = 24;
  bits24.nBlockAlign = 3;
  WAVEFORMATEX badAlign = Mono16();
  badAlign.nBlockAlign = 4;
  const std::pair<const char*, WAVEFORMATEX> cases[] = {{"24 bits", bits24}, {"block align", badAlign}};
  for (const auto& [what, format] : cases) {
    HWAVEOUT other = 12345;
    EXPECT_EQ(rec.Open(&other, format), WAVERR_BADFORMAT) << what;
    EXPECT_EQ(other, 0u) << what;
  }
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 1);
}

TEST(WaveOutNoDevice, OpenFailsWithoutADriverAndCallsNothing) {
  EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
  waveout_testing::ExpectNoDevice();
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
    ASSERT_EQ(rec.Open(&hwo), 0u);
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
  ASSERT_EQ(rec.Open(&hwo), 0u);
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
