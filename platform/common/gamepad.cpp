// Gamepads over the driver's raw reading.
#include "platform/gamepad.h"

#include "platform/driver.h"

static_assert(MaxGamepads == drv::MaxPads);

TGamepad ReadGamepad(int index) {
  drv::PadState p{};
  drv::Active().ReadPad(index, p);
  if (!p.connected) return {};
  TGamepad g;
  g.Connected = true;
  g.DpadLeft = p.dpadLeft;
  g.DpadRight = p.dpadRight;
  g.DpadUp = p.dpadUp;
  g.DpadDown = p.dpadDown;
  g.A = p.a;
  g.B = p.b;
  g.X = p.x;
  g.Y = p.y;
  g.Start = p.start;
  g.Back = p.back;
  g.LeftX = p.leftX;
  g.LeftY = p.leftY;
  g.LeftTrigger = p.leftTrigger;
  g.RightTrigger = p.rightTrigger;
  return g;
}
