// Test entry on the null driver: no window system and no device. Frames go as fast as the
// machine goes; the pacing tests turn pacing on for themselves.
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/frame_wait.h"
#include "tests/support/driver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ChooseDriver(argc, argv);
  Application.Initialize();
  SetFramePacing(false);
  return RUN_ALL_TESTS();
}
