// Gamepads as the driver reads them.
#include "platform/gamepad.h"

#include "platform/driver.h"

TGamepad ReadGamepad(int index) {
  TGamepad pad;
  if (index < 0 || index >= MaxGamepads) return pad;
  drv::Active().ReadGamepad(index, pad);
  // A slot without a pad holds nothing, whatever its driver left there.
  if (!pad.Connected) pad = TGamepad{};
  return pad;
}
