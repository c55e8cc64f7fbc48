#pragma once
// Gamepads as they are: each pad's buttons, its left stick and its triggers. What they
// mean is the game's own business (app/input.cpp); the key state (keyboard.h) is the
// keyboard's alone. The drivers fill TGamepad itself, next to their system's headers, so
// this header includes nothing and names nothing a system header might take.

// One pad's state. The stick is -1..1 on each axis (up is negative y), the triggers 0..1.
struct TGamepad {
  bool Connected = false;
  bool DpadLeft = false, DpadRight = false, DpadUp = false, DpadDown = false;
  bool A = false, B = false, X = false, Y = false, Start = false, Back = false;
  float LeftX = 0, LeftY = 0;
  float LeftTrigger = 0, RightTrigger = 0;
};

// How many pads are read: a pad plugged in beyond these is not heard.
constexpr int MaxGamepads = 4;

// The state of pad index (0 .. MaxGamepads - 1) at the moment of the call; a slot with no
// pad, and a pad pulled out, read as not connected with nothing held. Main thread.
TGamepad ReadGamepad(int index);
