// The web backend's key state: what a form sees of keys that were already down when it
// came on top (the key that closed the splash must not reach the main window).
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/web/web_driver.h"

namespace {
bool Down(int vk) { return (static_cast<std::uint16_t>(GetAsyncKeyState(vk)) & 0x8000u) != 0; }

class WebKeys : public ::testing::Test {
 protected:
  void SetUp() override { webplat::ClearKeyStates(); }
  void TearDown() override { webplat::ClearKeyStates(); }
};
}  // namespace

TEST_F(WebKeys, AKeyHeldAcrossAChangeOfTopFormCountsOnlyWhenPressedAgain) {
  webplat::SetKeyState(VK_ESCAPE, true, false);
  ASSERT_TRUE(Down(VK_ESCAPE));
  webplat::ForgetHeldKeys();  // the splash closes, the main window comes up
  EXPECT_FALSE(Down(VK_ESCAPE)) << "the key that closed the splash reached the next form";
  webplat::SetKeyState(VK_ESCAPE, true, true);  // the browser's auto-repeat
  EXPECT_FALSE(Down(VK_ESCAPE)) << "auto-repeat counted as a new press";
  webplat::SetKeyState(VK_ESCAPE, false, false);
  webplat::SetKeyState(VK_ESCAPE, true, false);
  EXPECT_TRUE(Down(VK_ESCAPE)) << "a fresh press after the change";
}

TEST_F(WebKeys, KeysPressedAfterTheChangeAndLeavingThePage) {
  webplat::SetKeyState(VK_SPACE, true, false);
  webplat::ForgetHeldKeys();
  webplat::SetKeyState(VK_LEFT, true, false);
  EXPECT_FALSE(Down(VK_SPACE));
  EXPECT_TRUE(Down(VK_LEFT)) << "only the keys down at the change are held back";
  webplat::ClearKeyStates();  // the page lost the focus: no key-up will come for these
  EXPECT_FALSE(Down(VK_LEFT));
  webplat::SetKeyState(VK_SPACE, true, false);
  EXPECT_TRUE(Down(VK_SPACE)) << "a key held back before leaving the page counts when pressed again";
}
