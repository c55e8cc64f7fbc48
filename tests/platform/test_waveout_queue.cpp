// The wave-out queue of the toolkit, with every byte played when the test says so (the null
// driver): what is played and in which order, what comes back, what a reset or a close
// leaves, and the checks of every call, in the order the desktop makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/null/null_driver.h"
#include "platform/waveout.h"
#include "tests/platform/waveout_fixture.h"

namespace {
using waveout_testing::Listener;
using waveout_testing::Mono16;
constexpr TWaveOutProc Record = Listener::Proc;
constexpr int OneBuffer = 8;  // the fixture's buffers: four samples of 16 bits

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

class WaveOutQueue : public waveout_testing::QueueOfThree {
 protected:
  void SetUp() override {
    if (!nulldrv::Active()) GTEST_SKIP() << "buffers play when a test says so only on the null driver";
    Open();
    nulldrv::TakePlayedAudio();
  }
};

}  // namespace

TEST_F(WaveOutQueue, PlayedBuffersComeBackInOrderAndARequeueGoesBehindTheRest) {
  WriteAll();
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
  listener.RequeueOnDone = true;
  ASSERT_EQ(nulldrv::PlayAudio(3 * OneBuffer), 3 * OneBuffer);
  ExpectAllBackInOrder();
  // Each requeue plays as rewritten in the callback, after the buffers ahead of it.
  ASSERT_EQ(nulldrv::PlayAudio(3 * OneBuffer), 3 * OneBuffer);
  const std::vector<std::int16_t> played = Samples(nulldrv::TakePlayedAudio());
  const std::vector<std::int16_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                              101, 2, 3, 4, 105, 6, 7, 8, 109, 10, 11, 12};
  EXPECT_EQ(played, expected);
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 3);
}

// Buffers come back only once every byte of theirs has played, in order, however the
// plays cut across them; an empty one comes back as soon as the play has reached it.
TEST_F(WaveOutQueue, BuffersComeBackWhenTheirLastBytePlaysAndAnEmptyOneWhenReached) {
  headers[1].dwBufferLength = 0;
  WriteAll();
  EXPECT_EQ(nulldrv::PlayAudio(6), 6);
  EXPECT_TRUE(listener.Notices.empty()) << "handed back before its last two bytes played";
  EXPECT_EQ(nulldrv::PlayAudio(2), 2);
  ASSERT_EQ(listener.Notices.size(), 2u) << "the first, and the empty one right behind it";
  EXPECT_EQ(listener.Notices[1].Header, &headers[1]);
  EXPECT_EQ(nulldrv::PlayAudio(100), OneBuffer) << "only what is queued plays";
  ExpectAllBackInOrder();
  EXPECT_EQ(nulldrv::PlayAudio(100), 0);
  EXPECT_EQ(Samples(nulldrv::TakePlayedAudio()), (std::vector<std::int16_t>{1, 2, 3, 4, 9, 10, 11, 12}));
}

TEST_F(WaveOutQueue, ResetHandsEverythingBackOnTheCallersThreadAndDropsWhatWasPosted) {
  WriteAll();
  ASSERT_EQ(nulldrv::PlayAudio(OneBuffer + 2), OneBuffer + 2);  // one and a bit before the reset
  ExpectResetHandsBackTheRest();
  EXPECT_EQ(nulldrv::PlayAudio(100), 0) << "what was queued before the reset still plays";
  // The device goes on: a buffer written after the reset plays from its start and comes
  // back alone.
  nulldrv::TakePlayedAudio();
  ASSERT_EQ(waveOutWrite(hwo, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  listener.Notices.clear();
  ASSERT_EQ(nulldrv::PlayAudio(100), OneBuffer);
  ASSERT_EQ(listener.Notices.size(), 1u);
  EXPECT_EQ(listener.Notices[0].Header, &headers[0]);
  EXPECT_EQ(Samples(nulldrv::TakePlayedAudio()), (std::vector<std::int16_t>{1, 2, 3, 4}));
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
  std::thread device([] { nulldrv::PlayAudio(OneBuffer); });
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
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 1) << "the rewrite is queued after the reset";
  nulldrv::TakePlayedAudio();
  listener.Notices.clear();
  ASSERT_EQ(nulldrv::PlayAudio(100), OneBuffer);
  EXPECT_EQ(Samples(nulldrv::TakePlayedAudio()), (std::vector<std::int16_t>{1, 2, 3, 4}));
  // Closed here, while the callback's state still lives.
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(WaveOutQueue, WhatIsRefusedAndWhatCloseLeaves) {
  ExpectRefusals();
  EXPECT_EQ(platform_testing::QueuedWaveOutBuffers(hwo), 1) << "a refused write was queued";
  EXPECT_EQ(nulldrv::PlayAudio(100), OneBuffer) << "a refused write is played";
  ExpectCloseEndsEverything([] { EXPECT_EQ(nulldrv::PlayAudio(100), 0); });
}

// The arguments first, then the device, then the format: a call with several faults
// reports the first of these, and a refused open leaves no handle and calls nobody.
TEST(WaveOutOpen, ChecksArgumentsThenTheDeviceThenTheFormat) {
  if (!nulldrv::Active()) GTEST_SKIP() << "the checks are the toolkit's; the null driver runs them";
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
  waveout_testing::ExpectNoDevice();
  nulldrv::RefuseAudio(false);
}
