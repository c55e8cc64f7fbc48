// Test entry for the web backend under node: the contract tests and the web driver's own
// on the web driver with no page (--kalvern-driver=system), everything else on the null
// driver. There is no page, so no audio worklet: a silent one stands in, taking every
// buffer and playing none; the tests that follow the queue put their own in its place.
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/frame_wait.h"
#include "platform/web/web_driver.h"
#include "tests/support/driver.h"

namespace {
class SilentWorklet final : public webplat::AudioTransport {
 public:
  bool Open(drv::AudioDevice, const drv::AudioFormat&) override { return true; }
  void Post(drv::AudioDevice, const void*, std::uint32_t, std::uint32_t) override {}
  void Reset(drv::AudioDevice) override {}
  void Close(drv::AudioDevice) override {}
};
SilentWorklet g_silent;
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ChooseDriver(argc, argv);
  webplat::SetAudioTransport(&g_silent);
  Application.Initialize();
  // Frames as fast as the machine goes; the pacing tests turn it on for themselves.
  SetFramePacing(false);
  return RUN_ALL_TESTS();
}
