// ReadGamepad for a backend that still has its own toolkit: its GetAsyncKeyState holds the
// keys its pads hold, as before, so no pad is read here. Goes when the last such backend
// is on the core.
#include "platform/gamepad.h"

TGamepad ReadGamepad(int /*index*/) { return {}; }
