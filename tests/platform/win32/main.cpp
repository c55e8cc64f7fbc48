// Test entry on Win32: the backend's own tests and the contract tests run on its driver,
// everything else on the null driver (--kalvern-driver, chosen by ctest).
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "tests/support/driver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ChooseDriver(argc, argv);
  Application.Initialize();
  return RUN_ALL_TESTS();
}
