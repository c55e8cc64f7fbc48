// Test entry for a backend that needs no set-up before the application starts.
#include <gtest/gtest.h>

#include "platform/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application.Initialize();
  return RUN_ALL_TESTS();
}
