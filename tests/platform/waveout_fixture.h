#pragma once
// What the wave-out tests share on every driver: the format the game plays, a recorder of
// what the callback saw, buffers, and a fixture with one device open (on a driver whose
// device has no thread of its own, a stand-in plays it).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waveout.h"
#include "tests/support/driver.h"

namespace waveout_testing {
using namespace std::chrono_literals;

inline WAVEFORMATEX Mono16() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 22050;
  f.nAvgBytesPerSec = 44100;
  f.nBlockAlign = 2;
  f.wBitsPerSample = 16;
  return f;
}

// What the callback saw, shared with the thread that delivers it.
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
  bool WaitDone(std::size_t n, std::chrono::milliseconds limit = 10000ms) {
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
    if (!device_.Running()) GTEST_SKIP() << "the device would play on a thread of its own, and none can be had here";
    ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0) << "a device was left open";
    const WAVEFORMATEX f = Mono16();
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Recorder::Proc,
                          reinterpret_cast<std::uintptr_t>(&rec), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << "no output device: the test stage sets one up";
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
  template <class B>
  void UnprepareAll(B& b) {
    for (WAVEHDR& h : b.Headers) EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  }

  Recorder rec;
  HWAVEOUT hwo = 0;

 private:
  // Where the driver's device has no thread of its own (the null driver), one plays here.
  DeviceThread device_;
};

}  // namespace waveout_testing
