// Test entry: the SDL driver on SDL's dummy video and audio drivers, or the null driver
// (--kalvern-driver=null).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms.h"
#include "platform/frame_wait.h"
#include "tests/support/driver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ChooseDriver(argc, argv);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Application.Initialize();
  // Frames as fast as the machine goes; the pacing tests turn it on for themselves.
  SetFramePacing(false);
  return RUN_ALL_TESTS();
}
