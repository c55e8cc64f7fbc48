// Test entry for the web backend under node. There is no page, so no audio worklet: a
// silent one stands in, as SDL's dummy audio driver does for the desktop tests. It takes
// every buffer and never plays one, so the game's device opens and its buffers stay
// queued; the tests that follow the queue put their own worklet in its place.
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/web/audio_transport.h"

namespace {
class SilentWorklet final : public webplat::TAudioTransport {
 public:
  bool Open(HWAVEOUT, const WAVEFORMATEX&) override { return true; }
  void Post(HWAVEOUT, const void*, std::uint32_t, std::uint32_t) override {}
  void Reset(HWAVEOUT) override {}
  void Close(HWAVEOUT) override {}
};
SilentWorklet g_silent;
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  webplat::SetAudioTransport(&g_silent);
  Application.Initialize();
  return RUN_ALL_TESTS();
}
