#pragma once
// What the wave-out tests share on every driver: the format the game plays, a recorder of
// what the callback saw, buffers, and a fixture with one device open (on a driver whose
// device has no thread of its own, a stand-in plays it); and, for the drivers on which a
// buffer plays only when the test says so (the null driver, the web driver's fake
// worklet), a listener and a fixture of three buffers with the checks they share.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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

  // Opens a device that calls this recorder back.
  MMRESULT Open(HWAVEOUT* hwo, const WAVEFORMATEX& f = Mono16()) {
    return waveOutOpen(hwo, WAVE_MAPPER, &f, Proc, reinterpret_cast<std::uintptr_t>(this),
                       CALLBACK_FUNCTION);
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
    ASSERT_EQ(rec.Open(&hwo), MMSYSERR_NOERROR) << "no output device: the test stage sets one up";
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

// An open that finds no device leaves no handle and calls nobody.
inline void ExpectNoDevice() {
  ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  Recorder rec;
  HWAVEOUT hwo = 77;
  EXPECT_EQ(rec.Open(&hwo), MMSYSERR_NODRIVER);
  EXPECT_EQ(hwo, 0u);
  {
    std::lock_guard<std::mutex> lock(rec.Lock);
    EXPECT_TRUE(rec.Messages.empty());
  }
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}

// ---- a queue played when the test says so ----------------------------------------------

struct Notice {
  std::uint32_t Msg;
  WAVEHDR* Header;
  std::uint32_t Flags;  // the header's flags when it came back
  std::thread::id Thread;
};

// The callback's record, and an optional requeue from inside it. Unlocked: on these
// drivers a report comes while the test waits for it.
struct Listener {
  std::vector<Notice> Notices;
  bool RequeueOnDone = false;  // write each returned buffer again, its first sample raised by 100

  static void Proc(HWAVEOUT hwo, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1,
                   std::uintptr_t) {
    auto* l = reinterpret_cast<Listener*>(instance);
    auto* h = reinterpret_cast<WAVEHDR*>(p1);
    l->Notices.push_back({msg, h, h ? h->dwFlags : 0, std::this_thread::get_id()});
    if (msg == MM_WOM_DONE && l->RequeueOnDone) {
      h->lpData[0] = static_cast<char>(h->lpData[0] + 100);
      waveOutWrite(hwo, h, sizeof(WAVEHDR));
    }
  }
  MMRESULT Open(HWAVEOUT* hwo, const WAVEFORMATEX& f = Mono16()) {
    return waveOutOpen(hwo, WAVE_MAPPER, &f, Proc, reinterpret_cast<std::uintptr_t>(this),
                       CALLBACK_FUNCTION);
  }
};

// A device open to a Listener with three prepared buffers of four samples each, 1 to 12.
// A driver's fixture calls Open from its SetUp once its driver is ready.
class QueueOfThree : public ::testing::Test {
 protected:
  void Open() {
    ASSERT_EQ(listener.Open(&hwo), MMSYSERR_NOERROR);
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
    EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  }
  void WriteAll() {
    for (WAVEHDR& h : headers) ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }

  // All three came back, done and out of the queue, in the order written.
  void ExpectAllBackInOrder() {
    ASSERT_EQ(listener.Notices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(listener.Notices[i].Msg, MM_WOM_DONE);
      EXPECT_EQ(listener.Notices[i].Header, &headers[i]) << "in the order written";
      EXPECT_TRUE(listener.Notices[i].Flags & WHDR_DONE) << i;
      EXPECT_FALSE(listener.Notices[i].Flags & WHDR_INQUEUE) << "handed back still queued: " << i;
    }
  }

  // With the first buffer played and the other two queued: the reset hands both back
  // before it returns, on the caller's thread, and leaves nothing queued.
  void ExpectResetHandsBackTheRest() {
    listener.Notices.clear();
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    ASSERT_EQ(listener.Notices.size(), 2u) << "handed back before the reset returns";
    EXPECT_EQ(listener.Notices[0].Header, &headers[1]);
    EXPECT_EQ(listener.Notices[1].Header, &headers[2]);
    for (const Notice& n : listener.Notices) {
      EXPECT_EQ(n.Thread, std::this_thread::get_id());
      EXPECT_EQ(n.Flags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 0);
  }

  // The checks of every call, the toolkit's on every driver, with the first buffer queued
  // (written here); none of the refused writes may reach the driver.
  void ExpectRefusals() {
    ASSERT_EQ(waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    WAVEHDR unprepared = headers[1];
    unprepared.dwFlags = 0;
    WAVEHDR noData = headers[1];
    noData.lpData = nullptr;
    struct Case {
      const char* what;
      MMRESULT got, want;
    } cases[] = {
        {"write of a queued header", waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING},
        {"write of an unprepared header", waveOutWrite(hwo, &unprepared, sizeof(WAVEHDR)), WAVERR_UNPREPARED},
        {"write of a short header", waveOutWrite(hwo, &headers[1], sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM},
        {"write of no header", waveOutWrite(hwo, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM},
        {"write of a header without data", waveOutWrite(hwo, &noData, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM},
        {"prepare of a header without data", waveOutPrepareHeader(hwo, &noData, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM},
        {"prepare of a queued header", waveOutPrepareHeader(hwo, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING},
        {"unprepare of a queued header", waveOutUnprepareHeader(hwo, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING},
        {"unprepare of a short header", waveOutUnprepareHeader(hwo, &headers[1], 4), MMSYSERR_INVALPARAM},
        {"close with a buffer queued", waveOutClose(hwo), WAVERR_STILLPLAYING},
        {"write to a handle never opened", waveOutWrite(hwo + 1000, &headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE},
        {"the handle is checked first", waveOutWrite(hwo + 1000, nullptr, 0), MMSYSERR_INVALHANDLE},
        {"reset of a handle never opened", waveOutReset(hwo + 1000), MMSYSERR_INVALHANDLE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  }

  // A close after a reset sends the close notice and nothing after it, not even for a
  // report the driver makes late (lateReport); the handle is dead.
  void ExpectCloseEndsEverything(const std::function<void()>& lateReport) {
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    listener.Notices.clear();
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    ASSERT_EQ(listener.Notices.size(), 1u);
    EXPECT_EQ(listener.Notices[0].Msg, MM_WOM_CLOSE);
    EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
    lateReport();
    EXPECT_EQ(listener.Notices.size(), 1u) << "a report after close reached the callback";
    EXPECT_EQ(waveOutWrite(hwo, &headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_INVALHANDLE);
  }

  Listener listener;
  HWAVEOUT hwo = 0;
  std::int16_t data[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  WAVEHDR headers[3] = {};
};

}  // namespace waveout_testing
