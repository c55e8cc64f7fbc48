// The game's audio when the sound device stops taking data: SDL's disk driver writing
// into a pipe that nobody reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/Unit1.h"
#include "platform/waveout.h"
#include "tests/platform/sdl/blocked_sink.h"

namespace {
using namespace std::chrono_literals;
}  // namespace

// Destroying the window must still end promptly, and once the window is gone nothing may
// reach it: the window is freed here, then the output is read again so the device thread
// runs on, and the sanitizer builds catch any late callback that touches the freed window.
TEST(AudioBlockedDevice, WindowIsDestroyedPromptlyAndNeverReachedAfter) {
  ASSERT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  BlockedSink sink;
  ASSERT_TRUE(sink.Ok());
  sink.Aim();
  struct Window : TForm1 {
    using TForm1::CueSweepcharge;
  };
  auto form = std::make_unique<Window>();
  form->DoCreate();
  form->CueSweepcharge();  // sounding when the output stops
  ASSERT_TRUE(sink.WaitBlocked(5000ms)) << "the output never filled up";
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> destroyed{false};
  std::thread closer([&] {
    form->DoDestroy();
    form.reset();
    destroyed = true;
  });
  for (int i = 0; i < 1000 && !destroyed; ++i) std::this_thread::sleep_for(5ms);
  const bool prompt = destroyed;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  if (!prompt) sink.DrainUntil([&] { return destroyed.load(); }, 10000ms);  // let it go
  closer.join();
  ASSERT_TRUE(prompt) << "destroying the window waited on the blocked device for over 5 s";
  std::printf("window destroyed %lld ms after the device blocked\n", static_cast<long long>(ms));
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  EXPECT_TRUE(sink.DrainUntil([] { return platform_testing::ReleasingWaveOutDevices() == 0; },
                              10000ms))
      << "the device was never let go of";
}
