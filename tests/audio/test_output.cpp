// The four circulating buffers on the platform's audio device: start-up, refills,
// notifications and shutdown.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "tests/support/driver.h"
#include "tests/support/fixture.h"

namespace {
using namespace std::chrono_literals;
constexpr std::uint32_t Seed = 0x98765432u;

std::uint32_t NoiseStep(std::uint32_t s) {
  const bool out = s & 1u;
  s >>= 1;
  return out ? s ^ 0xD0000001u : s;
}

class AudioOutput : public FormFixture {
 protected:
  // The device plays on a thread of its own, as a real one does, while the test runs.
  DeviceThread device;
  static constexpr const char* NoThread =
      "no thread can be had here, and these need the device's own thread";

  std::uintptr_t Self() { return reinterpret_cast<std::uintptr_t>(static_cast<TForm1*>(this)); }

  std::uint32_t LockedSeed() {
    TCriticalSectionGuard lock(FAudioLock);
    return FNoiseSeed;
  }

  // With the device stopped: a known voice state, and every buffer filled with a pattern
  // that no fill writes.
  void Stage() {
    DoneAudio();
    FLaserEnv = 1.0;
    FLaserFreq = 1450;
    FLaserPhase = 0;
    FNoiseSeed = Seed;
    std::memset(FWaveBuffers, 0x55, sizeof(FWaveBuffers));
  }

  bool BufferUntouched(int i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(FWaveBuffers[i]);
    for (int b = 0; b < AudioBufferBytes; ++b)
      if (bytes[b] != 0x55) return false;
    return true;
  }

  bool NoneQueuedOrPrepared() {
    for (const WAVEHDR& h : FWaveHeaders)
      if (h.dwFlags & (WHDR_INQUEUE | WHDR_PREPARED)) return false;
    return true;
  }
};
}  // namespace

TEST_F(AudioOutput, StartUpPrimesFourBuffersAndKeepsThemCirculating) {
  if (!device.Running()) GTEST_SKIP() << NoThread;
  ASSERT_NE(FWaveOut, 0u);
  // The noise source steps once per sample, so its state tells how many whole buffers have
  // been filled: at least the four primed ones, and more as the device returns them.
  auto buffersFilled = [&](std::uint32_t state) {
    std::uint32_t s = Seed;
    for (int n = 1; n <= 4096 * 512; ++n) {
      s = NoiseStep(s);
      if (s == state) return n % 512 == 0 ? n / 512 : -1;
    }
    return -1;
  };
  const int atStart = buffersFilled(LockedSeed());
  EXPECT_GE(atStart, 4);
  std::this_thread::sleep_for(150ms);  // more than the 93 ms that four buffers last
  const int later = buffersFilled(LockedSeed());
  EXPECT_GT(later, atStart) << "returned buffers are refilled";
  DoneAudio();
  for (int i = 0; i < AudioBufferCount; ++i) {
    EXPECT_EQ(FWaveHeaders[i].lpData, reinterpret_cast<char*>(FWaveBuffers[i])) << i;
    EXPECT_EQ(FWaveHeaders[i].dwBufferLength, 1024u) << i;
  }
  EXPECT_TRUE(NoneQueuedOrPrepared());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

TEST_F(AudioOutput, RefillWritesExactlyTheReturnedBuffer) {
  for (int i = 0; i < AudioBufferCount; ++i) {
    Stage();
    FWaveOut = 1;  // a handle that is not open: the requeue fails quietly
    WaveOutProc(FWaveOut, MM_WOM_DONE, Self(), reinterpret_cast<std::uintptr_t>(&FWaveHeaders[i]), 0);
    const auto* s = reinterpret_cast<const std::int16_t*>(FWaveBuffers[i]);
    EXPECT_EQ(s[0], 6720) << "buffer " << i << " carries the shot";
    for (int j = 0; j < AudioBufferCount; ++j) {
      if (j == i) continue;
      EXPECT_TRUE(BufferUntouched(j)) << "buffer " << j << " touched by refill of " << i;
    }
    std::uint32_t expected = Seed;
    for (int k = 0; k < 512; ++k) expected = NoiseStep(expected);
    EXPECT_EQ(FNoiseSeed, expected) << "exactly 512 samples";
    // The 512th sample was written too: the whole 1024 bytes, no more.
    std::array<std::int16_t, 512> ref{};
    FLaserEnv = 1.0;
    FLaserFreq = 1450;
    FLaserPhase = 0;
    FNoiseSeed = Seed;
    FillAudio(ref.data(), 512);
    EXPECT_EQ(std::memcmp(ref.data(), FWaveBuffers[i], 1024), 0) << i;
    FWaveOut = 0;
  }
}

TEST_F(AudioOutput, NotificationsThatChangeNothing) {
  WAVEHDR foreign{};
  char storage[16] = {};
  foreign.lpData = storage;
  foreign.dwBufferLength = sizeof(storage);
  struct Case {
    const char* what;
    std::uint32_t msg;
    bool nilInstance;
    WAVEHDR* header;
    bool open;
  } cases[] = {
      {"open notification", MM_WOM_OPEN, false, &FWaveHeaders[0], true},
      {"close notification", MM_WOM_CLOSE, false, &FWaveHeaders[0], true},
      {"unknown message", 0, false, &FWaveHeaders[0], true},
      {"nil instance", MM_WOM_DONE, true, &FWaveHeaders[0], true},
      {"no header", MM_WOM_DONE, false, nullptr, true},
      {"a header not ours", MM_WOM_DONE, false, &foreign, true},
      {"after shutdown", MM_WOM_DONE, false, &FWaveHeaders[0], false},
  };
  for (const Case& c : cases) {
    Stage();
    FWaveOut = c.open ? 1 : 0;
    WaveOutProc(1, c.msg, c.nilInstance ? 0 : Self(), reinterpret_cast<std::uintptr_t>(c.header), 0);
    for (int j = 0; j < AudioBufferCount; ++j) EXPECT_TRUE(BufferUntouched(j)) << c.what;
    EXPECT_EQ(FNoiseSeed, Seed) << c.what;
    EXPECT_EQ(FLaserEnv, 1.0) << c.what;
    EXPECT_EQ(storage[0], 0) << c.what;
    FWaveOut = 0;
  }
}

TEST_F(AudioOutput, NothingCallsBackAfterShutdown) {
  if (!device.Running()) GTEST_SKIP() << NoThread;
  std::this_thread::sleep_for(40ms);  // let the device return a few buffers first
  DoneAudio();
  EXPECT_EQ(FWaveOut, 0u);
  EXPECT_TRUE(NoneQueuedOrPrepared());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  const std::uint32_t seed = LockedSeed();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(LockedSeed(), seed) << "a buffer was refilled after shutdown";
  DoneAudio();  // a second call finds nothing to do
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

// A callback that has passed its test of FWaveOut and is refilling when shutdown begins:
// shutdown must wait for its requeue and take that buffer back too.
TEST_F(AudioOutput, ShutdownWaitsForACallbackCaughtMidRefill) {
  if (!device.Running()) GTEST_SKIP() << NoThread;
  const HWAVEOUT device = FWaveOut;
  ASSERT_NE(device, 0u);
  std::atomic<bool> finished{false};
  std::thread closer;
  {
    TCriticalSectionGuard lock(FAudioLock);  // the next refill stops inside FillAudio
    // Wait until a buffer has been returned and its refill is stuck: one buffer out of
    // the queue, and no change for a while (the device pulls every 12 ms).
    int stable = 0;
    for (int tries = 0; tries < 500 && stable < 5; ++tries) {
      std::this_thread::sleep_for(10ms);
      stable = platform_testing::QueuedWaveOutBuffers(device) == 3 ? stable + 1 : 0;
    }
    ASSERT_EQ(stable, 5) << "no refill got stuck";
    closer = std::thread([&] {
      DoneAudio();
      finished = true;
    });
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(finished);
    EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(device), 3)
        << "the reset ran while a refill was still on its way to its requeue";
  }
  closer.join();
  EXPECT_TRUE(NoneQueuedOrPrepared());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

TEST_F(AudioOutput, HundredsOfOpenPlayCloseCyclesWithCues) {
  if (!device.Running()) GTEST_SKIP() << NoThread;
  DoneAudio();
  std::atomic<bool> stop{false};
  std::thread game([&] {
    // The game's side: cues and the warp's progress, written all the while.
    for (int i = 0; !stop; ++i) {
      switch (i % 6) {
        case 0: CuePlayerShot(); break;
        case 1: CueEnemyShot(); break;
        case 2: CueStepLeft(); break;
        case 3: CueSweepcharge(); break;
        case 4: CueExplosion(); break;
        default: CueWarp(); break;
      }
      FWarpZ = (i % 100) / 100.0;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // Stopped and joined however the test ends, so a failed assertion below reports as a
  // failure rather than ending the process with the thread still running.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner() {
      stop = true;
      thread.join();
    }
  } joiner{stop, game};
  for (int cycle = 0; cycle < 300; ++cycle) {
    InitAudio();
    ASSERT_NE(FWaveOut, 0u) << cycle;
    // From at once to past a whole circulation, so shutdown meets the callbacks anywhere.
    std::this_thread::sleep_for(std::chrono::microseconds((cycle * 7919) % 30000));
    DoneAudio();
    ASSERT_TRUE(NoneQueuedOrPrepared()) << cycle;
    ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0) << cycle;
  }
}
