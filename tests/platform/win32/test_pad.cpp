// Gamepads through XInput. No pad can be attached under wine: wine's real XInput (or no
// XInput library at all) shows that without a pad every slot reads empty, and slots that
// do not exist too.
#include <gtest/gtest.h>

#include "platform/driver.h"
#include "platform/gamepad.h"

TEST(Win32Pad, WithoutAPadEverySlotReadsEmpty) {
  for (int slot = 0; slot < MaxGamepads; ++slot) {
    const TGamepad pad = ReadGamepad(slot);
    EXPECT_FALSE(pad.Connected) << slot;
    EXPECT_FALSE(pad.A || pad.Start || pad.DpadLeft) << slot << ": a slot without a pad holds nothing";
  }
  for (int slot : {-1, MaxGamepads}) {
    const TGamepad pad = ReadGamepad(slot);
    EXPECT_FALSE(pad.Connected) << slot;
    EXPECT_FALSE(pad.A) << slot;
  }
}
