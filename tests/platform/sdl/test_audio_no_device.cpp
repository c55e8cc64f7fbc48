// A game without any audio device: SDL is pointed at a driver that does not exist, so the
// wave-out open fails as it would on a machine without a sound card.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/waveout.h"

namespace {
constexpr std::uint32_t Seed = 0x98765432u;
}  // namespace

// ---- no device at all --------------------------------------------------------------------

namespace {
class AudioNoDevice : public ::testing::Test, public TForm1 {
 protected:
  AudioNoDevice() {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) oldDriver_ = old;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    DoCreate();
    RandSeed(12345);
  }
  ~AudioNoDevice() override {
    DoDestroy();
    platform_testing::SetKeyOverride(false);
    setenv("SDL_AUDIODRIVER", oldDriver_.c_str(), 1);
  }

 private:
  std::string oldDriver_ = "dummy";
};
}  // namespace

TEST_F(AudioNoDevice, GameStartsPlaysAndClosesInSilence) {
  EXPECT_EQ(FWaveOut, 0u);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0);
  for (const WAVEHDR& h : FWaveHeaders) {
    EXPECT_EQ(h.dwFlags, 0u) << "no header is prepared";
    EXPECT_EQ(h.lpData, nullptr);
  }
  EXPECT_EQ(FNoiseSeed, Seed) << "nothing was synthesised";

  platform_testing::SetKeyOverride(true);
  platform_testing::SetFocusWindow(Handle());
  platform_testing::SetKeyDown(VK_SPACE, true);  // starts a game and fires
  bool done = true;
  for (int frame = 0; frame < 60; ++frame) AppIdle(this, done);
  platform_testing::SetKeyDown(VK_SPACE, false);
  EXPECT_FALSE(FAttractMode) << "the game started";
  // The cue was written and nothing read it, so it has not decayed.
  EXPECT_EQ(FLaserEnv, 1.0);
  EXPECT_EQ(FLaserFreq, 1450);
  EXPECT_EQ(FNoiseSeed, Seed);
  DoneAudio();  // closing finds nothing to close
  EXPECT_EQ(FWaveOut, 0u);
}
