// WaitForNextFrame for a backend that still has its own toolkit: its BitBlt waits for the
// display, as before. Goes when the last such backend is on the core.
#include "platform/windc.h"

void WaitForNextFrame() {}
