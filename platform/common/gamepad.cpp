// Gamepads as the driver reads them.
#include "platform/gamepad.h"

#include "platform/driver.h"

TGamepad ReadGamepad(int index) {
  TGamepad pad;
  drv::Active().ReadPad(index, pad);
  return pad;
}
