// The wave-out queue of the core, with every buffer played when the test says so (the null
// driver): what is posted and in which order, what comes back, what a reset or a close
// leaves, and the checks of every call, in the order the desktop makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/null/null_driver.h"
#include "platform/waveout.h"
#include "tests/platform/waveout_fixture.h"

namespace {
using waveout_testing::Mono16;

struct Notice {
  std::uint32_t Msg;
  WAVEHDR* Header;
  std::uint32_t Flags;  // the header's flags when it came back
  std::thread::id Thread;
};

// The callback's record, and an optional requeue from inside it.
struct Listener {
  std::vector<Notice> Notices;
  bool RequeueOnDone = false;
};

void Record(HWAVEOUT hwo, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t) {
  auto* l = reinterpret_cast<Listener*>(instance);
  auto* h = reinterpret_cast<WAVEHDR*>(p1);
  l->Notices.push_back({msg, h, h ? h->dwFlags : 0, std::this_thread::get_id()});
  if (msg == MM_WOM_DONE && l->RequeueOnDone) {
    h->lpData[0] = static_cast<char>(h->lpData[0] + 100);
    waveOutWrite(hwo, h, sizeof(WAVEHDR));
  }
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

class WaveOutQueue : public ::testing::Test {
 protected:
  Listener listener;
  HWAVEOUT hwo = 0;
  std::int16_t data[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  WAVEHDR headers[3] = {};

  void SetUp() override {
    if (!nulldrv::Active()) GTEST_SKIP() << "buffers play when a test says so only on the null driver";
    const WAVEFORMATEX f = Mono16();
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Record, reinterpret_cast<std::uintptr_t>(&listener),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    for (int i = 0; i < 3; ++i) {
      headers[i].lpData = reinterpret_cast<char*>(data[i]);
      headers[i].dwBufferLength = sizeof data[i];
      ASSERT_EQ(waveOutPrepareHeader(hwo, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    listener.Notices.clear();  // the open notice
    nulldrv::TakePlayedAudio();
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
};

}  // namespace

TEST_F(WaveOutQueue, PlayedBuffersComeBackInOrderAndARequeueGoesBehindTheRest) {
  WriteAll();
  EXPECT_EQ(nulldrv::PostedAudioBuffers(), 3);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
  listener.RequeueOnDone = true;
  ASSERT_EQ(nulldrv::PlayAudio(3), 3);
  ASSERT_EQ(listener.Notices.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(listener.Notices[i].Msg, MM_WOM_DONE);
    EXPECT_EQ(listener.Notices[i].Header, &headers[i]) << "in the order written";
    EXPECT_TRUE(listener.Notices[i].Flags & WHDR_DONE) << i;
    EXPECT_FALSE(listener.Notices[i].Flags & WHDR_INQUEUE) << "handed back still queued: " << i;
  }
  // Each requeue plays as rewritten in the callback, after the buffers ahead of it.
  ASSERT_EQ(nulldrv::PlayAudio(3), 3);
  const std::vector<std::int16_t> played = Samples(nulldrv::TakePlayedAudio());
  const std::vector<std::int16_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                              101, 2, 3, 4, 105, 6, 7, 8, 109, 10, 11, 12};
  EXPECT_EQ(played, expected);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
}

// Many tiny buffers, and an empty one, come back in order.
TEST_F(WaveOutQueue, EmptyAndTinyBuffersComeBackInOrder) {
  headers[1].dwBufferLength = 0;
  WriteAll();
  EXPECT_EQ(nulldrv::PlayAudio(10), 3);
  ASSERT_EQ(listener.Notices.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listener.Notices[i].Header, &headers[i]);
  EXPECT_EQ(Samples(nulldrv::TakePlayedAudio()), (std::vector<std::int16_t>{1, 2, 3, 4, 9, 10, 11, 12}));
}

TEST_F(WaveOutQueue, ResetHandsEverythingBackOnTheCallersThreadAndDropsWhatWasPosted) {
  WriteAll();
  ASSERT_EQ(nulldrv::PlayAudio(1), 1);  // one played before the reset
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
  EXPECT_EQ(nulldrv::PostedAudioBuffers(), 0) << "the driver dropped what it had not played";
  // The device goes on: a buffer written after the reset plays and comes back alone.
  ASSERT_EQ(waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  listener.Notices.clear();
  ASSERT_EQ(nulldrv::PlayAudio(5), 1);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Header, &headers[0]);
}

// A report running on the device's thread while the game resets: its callback writes the
// buffer again. The reset waits for that report, hands back the rest, and the rewritten
// buffer is played after the reset, not lost and not handed back twice.
TEST_F(WaveOutQueue, AReportRunningDuringAResetFinishesAndItsRequeuePlaysAfter) {
#if defined(__EMSCRIPTEN__)
  GTEST_SKIP() << "the report runs on a thread of its own, and none can be had here";
#endif
  struct Slow {
    Listener* l;
    std::atomic<bool> inside{false}, release{false};
  } slow{&listener};
  // The callback of the report on the device's thread stops until the reset has begun.
  static Slow* s_slow = nullptr;
  s_slow = &slow;
  waveOutReset(hwo);
  waveOutClose(hwo);
  const WAVEFORMATEX f = Mono16();
  auto proc = [](HWAVEOUT h, std::uint32_t msg, std::uintptr_t inst, std::uintptr_t p1, std::uintptr_t p2) {
    if (msg == MM_WOM_DONE && std::this_thread::get_id() != *reinterpret_cast<std::thread::id*>(inst)) {
      s_slow->inside = true;
      while (!s_slow->release) std::this_thread::yield();
      waveOutWrite(h, reinterpret_cast<WAVEHDR*>(p1), sizeof(WAVEHDR));
    }
    Record(h, msg, reinterpret_cast<std::uintptr_t>(s_slow->l), p1, p2);
  };
  std::thread::id mainThread = std::this_thread::get_id();
  ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, proc, reinterpret_cast<std::uintptr_t>(&mainThread),
                        CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  for (WAVEHDR& h : headers) ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), 0u);
  WriteAll();
  listener.Notices.clear();
  std::thread device([] { nulldrv::PlayAudio(1); });
  while (!slow.inside) std::this_thread::yield();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    slow.release = true;
  });
  ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_TRUE(slow.release) << "the reset returned while a report was still running";
  releaser.join();
  device.join();
  // headers[0] went back through the report and was written again; 1 and 2 came back
  // from the reset, after it.
  ASSERT_EQ(listener.Notices.size(), 3u);
  EXPECT_EQ(listener.Notices[0].Header, &headers[0]);
  EXPECT_NE(listener.Notices[0].Thread, std::this_thread::get_id());
  EXPECT_EQ(listener.Notices[1].Header, &headers[1]);
  EXPECT_EQ(listener.Notices[2].Header, &headers[2]);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 1);
  EXPECT_EQ(nulldrv::PostedAudioBuffers(), 1) << "the rewrite reached the driver after the reset";
  nulldrv::TakePlayedAudio();
  listener.Notices.clear();
  ASSERT_EQ(nulldrv::PlayAudio(5), 1);
  EXPECT_EQ(Samples(nulldrv::TakePlayedAudio()), (std::vector<std::int16_t>{1, 2, 3, 4}));
  // Closed here, while the callback's state still lives.
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(WaveOutQueue, WhatIsRefusedAndWhatCloseLeaves) {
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
  EXPECT_EQ(nulldrv::PostedAudioBuffers(), 1) << "a refused write reached the driver";

  ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  listener.Notices.clear();
  ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Msg, MM_WOM_CLOSE);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  EXPECT_EQ(nulldrv::PlayAudio(5), 0);
  EXPECT_EQ(listener.Notices.size(), 1u) << "a report after close reached the callback";
  EXPECT_EQ(waveOutWrite(hwo, &headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_INVALHANDLE);
}

// The arguments first, then the device, then the format: a call with several faults
// reports the first of these, and a refused open leaves no handle and calls nobody.
TEST(WaveOutOpen, ChecksArgumentsThenTheDeviceThenTheFormat) {
  if (!nulldrv::Active()) GTEST_SKIP() << "the checks are the core's; the null driver runs them";
  Listener listener;
  const auto inst = reinterpret_cast<std::uintptr_t>(&listener);
  auto format = [](auto change) {
    WAVEFORMATEX f = Mono16();
    change(f);
    return f;
  };
  const WAVEFORMATEX good = Mono16();
  const WAVEFORMATEX adpcm = format([](WAVEFORMATEX& f) { f.wFormatTag = 2; });
  const WAVEFORMATEX bits24 = format([](WAVEFORMATEX& f) { f.wBitsPerSample = 24, f.nBlockAlign = 3; });
  const WAVEFORMATEX channels3 = format([](WAVEFORMATEX& f) { f.nChannels = 3, f.nBlockAlign = 6; });
  const WAVEFORMATEX badAlign = format([](WAVEFORMATEX& f) { f.nBlockAlign = 4; });
  const WAVEFORMATEX rate0 = format([](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; });
  const WAVEFORMATEX rateHigh = format([](WAVEFORMATEX& f) { f.nSamplesPerSec = 384000; });
  const WAVEFORMATEX stereo8 = format([](WAVEFORMATEX& f) { f.nChannels = 2, f.wBitsPerSample = 8, f.nBlockAlign = 2; });
  struct Case {
    const char* what;
    bool handle;
    std::uint32_t device;
    const WAVEFORMATEX* f;
    TWaveOutProc proc;
    std::uint32_t flags;
    MMRESULT result;
  };
  const Case cases[] = {
      {"no place for the handle", false, WAVE_MAPPER, &good, Record, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
      {"no format", true, WAVE_MAPPER, nullptr, Record, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
      {"no callback", true, WAVE_MAPPER, &good, nullptr, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
      {"no callback kind", true, WAVE_MAPPER, &good, Record, 0, MMSYSERR_INVALPARAM},
      {"an event instead", true, WAVE_MAPPER, &good, Record, 0x00050000u, MMSYSERR_INVALPARAM},
      {"device 7", true, 7, &good, Record, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
      {"device 7 and no callback", true, 7, &good, nullptr, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
      {"device 7 and not PCM", true, 7, &adpcm, Record, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
      {"not PCM", true, WAVE_MAPPER, &adpcm, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
      {"24 bits", true, WAVE_MAPPER, &bits24, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
      {"3 channels", true, WAVE_MAPPER, &channels3, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
      {"block align", true, WAVE_MAPPER, &badAlign, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
      {"rate 0", true, WAVE_MAPPER, &rate0, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
      {"rate past 192 kHz", true, WAVE_MAPPER, &rateHigh, Record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    HWAVEOUT hwo = 12345;
    EXPECT_EQ(waveOutOpen(c.handle ? &hwo : nullptr, c.device, c.f, c.proc, inst, c.flags), c.result) << c.what;
    EXPECT_EQ(hwo, c.handle ? 0u : 12345u) << c.what;
  }
  EXPECT_TRUE(listener.Notices.empty());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  // 8-bit stereo is a format it plays.
  HWAVEOUT hwo = 0;
  ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &stereo8, Record, inst, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Msg, MM_WOM_OPEN) << "sent while opening";
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST(WaveOutOpen, NoDeviceMeansNoHandleAndNoCallbackEver) {
  if (!nulldrv::Active()) GTEST_SKIP() << "only the null driver can be told to have no device";
  nulldrv::RefuseAudio(true);
  Listener listener;
  HWAVEOUT hwo = 77;
  const WAVEFORMATEX f = Mono16();
  EXPECT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &f, Record, reinterpret_cast<std::uintptr_t>(&listener),
                        CALLBACK_FUNCTION),
            MMSYSERR_NODRIVER);
  nulldrv::RefuseAudio(false);
  EXPECT_EQ(hwo, 0u);
  EXPECT_TRUE(listener.Notices.empty());
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
}
